// The signed-in user: api/me and the Tester switch, api/me/tester.
#include "devservice/http_answers.hpp"
#include "devservice/routes.hpp"

namespace quillmark::devservice {

// Both handlers hold the state lock for the whole request and pass false to authorize. When
// authorize gives nullptr, the handler writes nothing further.
void addAccountRoutes(ApiRoutes& routes, ServiceState& state) {
  routes.get("/api/me", [&state](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(state.mutex);
    Account* account = state.authorize(req, res, false);
    if (account != nullptr) answerJson(res, 200, userJson(*account));
  });

  routes.put("/api/me/tester", [&state](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(state.mutex);
    Account* account = state.authorize(req, res, false);
    if (account == nullptr) return;
    auto body = jsonBody(req);
    // Anything but a JSON boolean under "tester" gets a 400, so a string such as "true" is
    // refused.
    if (!body || !body->contains("tester") || !body->at("tester").is_boolean()) {
      answerError(res, 400, "Say {\"tester\": true} or {\"tester\": false}.");
      return;
    }
    account->tester = body->at("tester");
    // The change is saved before the answer is sent, and the answer echoes the stored value.
    state.save();
    answerJson(res, 200, {{"tester", account->tester}});
  });
}

}  // namespace quillmark::devservice
