// Control: acting as the administrator (accounts, their standing and Tester
// switch, tokens) and as the person in the browser (sign-in codes).
#include "devservice/control_support.hpp"
#include "devservice/http_answers.hpp"
#include "devservice/verify_page.hpp"

namespace quillmark::devservice {
namespace {

using Req = httplib::Request;
using Res = httplib::Response;

// A missing or empty standing fails in textField. Any other value that isStanding rejects becomes
// a 400 through act.
std::string standingOf(const nlohmann::json& fields) {
  std::string standing = textField(fields, "standing");
  if (!isStanding(standing)) {
    throw std::invalid_argument("standing must be approved, pending or blocked.");
  }
  return standing;
}

void addTokenControls(httplib::Server& server, ServiceState& state) {
  server.Post("/control/tokens", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      Account& account = accountOf(state, fields);
      std::string token = state.accounts.issueToken(account.id);
      state.save();
      return nlohmann::json{{"token", token}};
    });
  });
  server.Post("/control/tokens/revoke", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      // A given token revokes just that token; otherwise every token of the named account is
      // revoked. The revoked list goes to closeStreamsOf, and its size is the count answered.
      auto gone = fields.contains("token")
                      ? state.accounts.revokeToken(textField(fields, "token"))
                      : state.accounts.revokeAccount(accountOf(state, fields).id);
      state.closeStreamsOf(gone);
      return nlohmann::json{{"revoked", gone.size()}};
    });
  });
}

void addDeviceControls(httplib::Server& server, ServiceState& state) {
  server.Post("/control/device/approve", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      DeviceCode& code = deviceOf(state, fields);
      // An expired code still exists, so it is refused with 400 rather than 404.
      if (code.expired(state.nowMs())) throw std::invalid_argument("The sign-in code has expired.");
      // name is required here and is passed to approveDevice. The answer is the account that
      // approveDevice returns.
      return accountJson(state.approveDevice(code, textField(fields, "name")));
    });
  });
  server.Post("/control/device/decline", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      state.declineDevice(deviceOf(state, fields));
      return nlohmann::json::object();
    });
  });
  server.Post("/control/device/expire", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      state.expireDevice(deviceOf(state, fields));
      return nlohmann::json::object();
    });
  });
}

}  // namespace

void addAccountControls(httplib::Server& server, ServiceState& state) {
  addTokenControls(server, state);
  addDeviceControls(server, state);
  server.Post("/control/accounts", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      // A new account is approved unless standing is given.
      std::string standing = fields.contains("standing") ? standingOf(fields) : "approved";
      Account& account = state.accounts.create(textField(fields, "name"), standing);
      // The account is a tester unless tester is given as false. A tester value that is not a
      // boolean throws a JSON error, answered 400.
      account.tester = fields.value("tester", true);
      nlohmann::json answer = {{"account", accountJson(account)},
                               {"token", state.accounts.issueToken(account.id)}};
      state.save();
      return answer;
    });
  });
  server.Post("/control/accounts/standing", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      Account& account = accountOf(state, fields);
      state.setStanding(account, standingOf(fields));
      return accountJson(account);
    });
    // The admin's button on the verification page posts a form: answer it with a page.
    if (res.status == 200 && !jsonBody(req)) {
      // Only a 200 is replaced by the page. A 400 or 404 from act keeps its JSON error, even for a
      // form post.
      res.set_content(outcomePage("Account approved",
                                  "The account is let in. Quillmark signs in by itself now."),
                      "text/html; charset=utf-8");
    }
  });
  server.Post("/control/accounts/tester", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      Account& account = accountOf(state, fields);
      // tester is required here and must be a JSON boolean. When it is absent or of another type,
      // a JSON error is answered 400.
      account.tester = fields.at("tester").get<bool>();
      state.save();
      return accountJson(account);
    });
  });
}

}  // namespace quillmark::devservice
