// The program's update feed, api/app/updater.json, and its package downloads.
#include "devservice/http_answers.hpp"
#include "devservice/routes.hpp"

namespace quillmark::devservice {

void addAppFeedRoutes(ApiRoutes& routes, ServiceState& state) {
  routes.get("/api/app/updater.json",
             [&state](const httplib::Request& req, httplib::Response& res) {
               // Held while state.app is read, because the control routes replace that release
               // under the same lock.
               std::lock_guard lock(state.mutex);
               answerJson(res, 200, appManifest(state.app, serviceRoot(req)));
             });

  routes.get("/api/app/download", [&state](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(state.mutex);
    // Only the current version can be downloaded. A missing or different version parameter gets
    // 404.
    if (req.get_param_value("version") != state.app.version) {
      answerError(res, 404, "There is no such package.");
      return;
    }
    res.set_content(state.app.package, "application/octet-stream");
  });
}

}  // namespace quillmark::devservice
