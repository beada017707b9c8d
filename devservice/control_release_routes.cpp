// Control: publishing addon releases and app updates, each told to the app streams.
#include "devservice/control_support.hpp"
#include "ui/text/coding.hpp"
#include "ui/text/iso_time.hpp"

namespace quillmark::devservice {

void addReleaseControls(httplib::Server& server, ServiceState& state) {
  server.Post("/control/addon/release", [&state](const httplib::Request& req,
                                                 httplib::Response& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      // game defaults to forever and world to true, while version is required.
      AddonRelease release =
          makeAddonRelease(fields.value("game", "forever"), textField(fields, "version"),
                           fields.value("world", true), fields.value("defect", ""));
      // The answer is built before the release is moved into the state, since the release is no
      // longer usable after std::move.
      nlohmann::json answer = releaseAnswer(release, serviceRoot(req));
      state.publishAddon(std::move(release));
      return answer;
    });
  });
  server.Post("/control/app/release", [&state](const httplib::Request& req,
                                               httplib::Response& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      auto package = base64Decode(fields.value("package", ""));
      if (!package) throw std::invalid_argument("package must be Base64 text.");
      // Signed with the key file named in the service options, and dated by the service's clock in
      // ISO form.
      AppRelease release = makeAppRelease(textField(fields, "version"), fields.value("notes", ""),
                                          *package, fields.value("defect", ""),
                                          state.options.signingKey, isoTime(state.nowMs()));
      // The manifest's download url is built on this request's root, as the app would reach the
      // service.
      nlohmann::json answer = appManifest(release, serviceRoot(req));
      state.publishApp(std::move(release));
      return answer;
    });
  });
}

}  // namespace quillmark::devservice
