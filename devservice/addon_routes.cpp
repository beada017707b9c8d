// The addon's releases: api/addon/latest (?game=) and the archive downloads
// under api/addon/download, which the program may fetch because they lie below
// the service's api/ path.
#include "devservice/http_answers.hpp"
#include "devservice/routes.hpp"

namespace quillmark::devservice {
namespace {

std::string gameOf(const httplib::Request& req) {
  return req.has_param("game") ? req.get_param_value("game") : "forever";
}

}  // namespace

void addAddonRoutes(ApiRoutes& routes, ServiceState& state) {
  routes.get("/api/addon/latest", [&state](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(state.mutex);
    const AddonRelease* release = state.addons.latest(gameOf(req));
    if (release == nullptr) {
      answerError(res, 404, "There is no release for the game " + gameOf(req) + ".");
      return;
    }
    answerJson(res, 200, releaseAnswer(*release, serviceRoot(req)));
  });

  routes.get("/api/addon/download", [&state](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(state.mutex);
    const AddonRelease* release =
        state.addons.download(gameOf(req), req.get_param_value("version"));
    if (release == nullptr) {
      answerError(res, 404, "There is no such release.");
      return;
    }
    res.set_content(release->archive, "application/zip");
  });
}

}  // namespace quillmark::devservice
