// The control interface under /control/: what tests and developers use to act
// as the administrator and the person in the browser, to publish releases, to
// push events, to inject faults and to read back what happened. It is never
// faulted or logged itself. Bodies are JSON objects (the admin's approval also
// comes as an HTML form from the verification page); answers are JSON, errors
// {"error": ...} with 400 or 404.
#include "devservice/control_support.hpp"
#include "devservice/routes.hpp"

namespace quillmark::devservice {

void addControlRoutes(httplib::Server& server, ServiceState& state) {
  server.Post("/control/config", [&state](const httplib::Request& req, httplib::Response& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      state.configure(fields);
      return configJson(state.config);
    });
  });
  addAccountControls(server, state);
  addReleaseControls(server, state);
  addInjectionControls(server, state);
  addInspectionControls(server, state);
}

}  // namespace quillmark::devservice
