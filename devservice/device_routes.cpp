// Device sign-in: api/device/start, api/device/poll, and the verification page
// api/device/verify where a person approves or declines a code.
#include "devservice/http_answers.hpp"
#include "devservice/routes.hpp"
#include "devservice/verify_page.hpp"

namespace quillmark::devservice {
namespace {

// Longer names are cut to this many bytes rather than refused.
constexpr std::size_t kLongestDeviceName = 100;

// A missing or non-JSON body is not an error here: the name falls back to "this computer", so a
// computer can start sign-in without sending anything.
void start(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
  auto body = jsonBody(req);
  std::string name = body ? body->value("deviceName", "") : "";
  if (name.empty()) name = "this computer";
  if (name.size() > kLongestDeviceName) name.resize(kLongestDeviceName);
  // The lock is taken only after the body is parsed, so parsing never holds up other routes.
  std::lock_guard lock(state.mutex);
  // The configured lifetime is in seconds and the code wants milliseconds; for example,
  // deviceExpiresIn 600 gives 600000 ms. The 1000LL keeps the product in 64 bits.
  const DeviceCode& code = state.devices.start(name, state.nowMs(),
                                               state.config.deviceExpiresIn * 1000LL);
  // The verify URL carries the user code, which showPage and decide look up with byUserCode;
  // interval and expiresIn are passed on in seconds, as configured.
  answerJson(res, 200,
             {{"deviceCode", code.deviceCode},
              {"userCode", code.userCode},
              {"verifyUrl", serviceRoot(req) + "api/device/verify?code=" + code.userCode},
              {"interval", state.config.deviceInterval},
              {"expiresIn", state.config.deviceExpiresIn}});
}

// Checks run in a fixed order: a malformed body gives 400, an unknown code 404, an expired or used
// code "expired", and a waiting or denied code its state name. An approved code whose account is
// not approved gives 403; otherwise the token is handed out.
void poll(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
  auto body = jsonBody(req);
  if (!body || !body->contains("deviceCode") || !body->at("deviceCode").is_string()) {
    answerError(res, 400, "The poll names no deviceCode.");
    return;
  }
  std::lock_guard lock(state.mutex);
  DeviceCode* code = state.devices.byDeviceCode(body->at("deviceCode"));
  if (code == nullptr) {
    answerError(res, 404, "This sign-in code is not known.");
    return;
  }
  // expired() counts Used as expired, so a poll after the token was handed out answers "expired"
  // and never hands out a second token.
  if (code->expired(state.nowMs())) {
    answerJson(res, 200, {{"status", "expired"}});
    return;
  }
  // Waiting and Denied both answer 200 with stateName, so the poller reads the outcome from
  // "status" and not from the HTTP status.
  if (code->state != DeviceCode::State::Approved) {
    answerJson(res, 200, {{"status", stateName(code->state)}});
    return;
  }
  // The code dereferences find() directly, so an approved code's accountId must name an account
  // that still exists.
  Account& account = *state.accounts.find(code->accountId);
  // The code stays Approved on this path, so a later poll can still get the token once the admin
  // lets the account in.
  if (account.standing != "approved") {
    answerStanding(res, account.standing);
    return;
  }
  // The token is handed out once; the code is used up with it.
  code->state = DeviceCode::State::Used;
  std::string token = state.accounts.issueToken(account.id);
  // save() runs after issueToken, so the new token is part of what is saved; the device code
  // itself is kept in memory only.
  state.save();
  answerJson(res, 200, {{"status", "approved"}, {"token", token}, {"user", userJson(account)}});
}

// GET renders the approval page. byUserCode ignores case, blanks and the dash, so "abcd efgh"
// finds "ABCD-EFGH". An unknown or expired code gets a 404 page instead.
void showPage(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(state.mutex);
  DeviceCode* code = state.devices.byUserCode(req.get_param_value("code"));
  if (code == nullptr || code->expired(state.nowMs())) {
    res.status = 404;
    res.set_content(outcomePage("Sign-in code not valid",
                                "This sign-in code is not known or has expired. Start the "
                                "sign-in again in Quillmark."),
                    "text/html; charset=utf-8");
    return;
  }
  // The page shows the stored user code, not the typed one, so the person compares the "ABCD-EFGH"
  // form with what the computer shows.
  res.set_content(verifyPage(code->userCode, code->deviceName), "text/html; charset=utf-8");
}

void decide(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
  auto answerPage = [&res](int status, const std::string& page) {
    res.status = status;
    res.set_content(page, "text/html; charset=utf-8");
  };
  std::lock_guard lock(state.mutex);
  DeviceCode* code = state.devices.byUserCode(req.get_param_value("code"));
  // Only a Waiting code can be decided, so a second submit, or an approve after a decline, gets
  // 409 and changes nothing.
  if (code == nullptr || code->expired(state.nowMs()) ||
      code->state != DeviceCode::State::Waiting) {
    answerPage(409, outcomePage("Sign-in code not valid",
                                "This sign-in code is not known, has expired or was decided "
                                "already. Start the sign-in again in Quillmark."));
    return;
  }
  const std::string decision = req.get_param_value("decision");
  // Decline is checked before the name, so declining works even when the name field is empty.
  if (decision == "decline") {
    state.declineDevice(*code);
    answerPage(200, outcomePage("Sign-in declined", "Quillmark was not signed in."));
    return;
  }
  const std::string name = req.get_param_value("name");
  // Any other decision, or an approve without a name, answers 400 and leaves the code Waiting, so
  // the form can be sent again.
  if (decision != "approve" || name.empty()) {
    answerPage(400, outcomePage("Sign-in not decided", "Give a name and approve or decline."));
    return;
  }
  // Approval goes through even for a pending or blocked account; the returned standing only
  // chooses the page, and the computer's poll learns the standing from the 403.
  Account& account = state.approveDevice(*code, name);
  if (account.standing == "pending") {
    answerPage(200, outcomePage("Waiting for the admin",
                                "Your account " + account.name +
                                    " waits for the admin's approval. Quillmark signs in "
                                    "once you are let in.",
                                account.id));
  } else if (account.standing == "blocked") {
    answerPage(200, outcomePage("Account blocked", "This account is blocked by the admin."));
  } else {
    answerPage(200, outcomePage("Signed in", "Quillmark on " + code->deviceName +
                                                 " is signed in as " + account.name +
                                                 ". You can close this page."));
  }
}

}  // namespace

// The lambdas capture state by reference, so the state must outlive the routes. GET and POST on
// api/device/verify split showing the page from deciding it.
void addDeviceRoutes(ApiRoutes& routes, ServiceState& state) {
  using Req = httplib::Request;
  using Res = httplib::Response;
  routes.post("/api/device/start", [&state](const Req& req, Res& res) { start(state, req, res); });
  routes.post("/api/device/poll", [&state](const Req& req, Res& res) { poll(state, req, res); });
  routes.get("/api/device/verify",
             [&state](const Req& req, Res& res) { showPage(state, req, res); });
  routes.post("/api/device/verify",
              [&state](const Req& req, Res& res) { decide(state, req, res); });
}

}  // namespace quillmark::devservice
