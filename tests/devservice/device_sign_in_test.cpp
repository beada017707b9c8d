/*
 * Drives the service's device sign-in end to end over HTTP. A device starts a sign-in and gets a
 * long device code and a short user code. A person then approves or declines on the verification
 * page by user code, and the device learns the outcome by polling or on an event stream with its
 * device code. The helpers wrap those requests so each test reads as start, decide, poll. Each
 * test starts its own RunningService, and control routes set config, expire codes and change
 * account standing to reach outcomes quickly.
 */
#include "tests/devservice/testing/event_reader.hpp"
#include "tests/devservice/testing/running_service.hpp"

#include <gtest/gtest.h>

namespace quillmark::devservice::testing {
namespace {

// The device polls with deviceCode and the person types userCode; tests build one by hand to send
// a wrong or reshaped code.
struct SignIn {
  std::string deviceCode;
  std::string userCode;
};

SignIn startSignIn(RunningService& svc, const std::string& deviceName = "Tavek's desk") {
  auto answer = bodyOf(svc.http().Post("/api/device/start",
                                       nlohmann::json{{"deviceName", deviceName}}.dump(),
                                       "application/json"));
  // A key missing from the answer gives an empty code rather than an exception.
  return {answer.value("deviceCode", ""), answer.value("userCode", "")};
}

// Returns the raw result so tests can check statuses such as 403 and 404 as well as bodies.
httplib::Result poll(RunningService& svc, const SignIn& signIn) {
  return svc.http().Post("/api/device/poll",
                         nlohmann::json{{"deviceCode", signIn.deviceCode}}.dump(),
                         "application/json");
}

// What the person does on the verification page.
httplib::Result decide(RunningService& svc, const SignIn& signIn, const std::string& decision,
                       const std::string& name = "Tavek") {
  // Params are sent form-encoded, as the page's form would send them, not as JSON.
  return svc.http().Post("/api/device/verify", httplib::Params{{"code", signIn.userCode},
                                                               {"name", name},
                                                               {"decision", decision}});
}

std::string pollStatus(RunningService& svc, const SignIn& signIn) {
  // Empty when the answer has no status field, as with an error body.
  return bodyOf(poll(svc, signIn)).value("status", "");
}

TEST(DeviceSignIn, StartGivesACodeAndAVerificationLinkOnTheServiceItself) {
  RunningService svc;
  // The name carries HTML so the page's escaping can be checked below.
  auto answer = bodyOf(svc.http().Post("/api/device/start", R"({"deviceName":"<b>desk</b>"})",
                                       "application/json"));
  const std::string userCode = answer["userCode"];
  // url() ends with a slash, since the path is appended without one.
  EXPECT_EQ(answer["verifyUrl"], svc.service().url() + "api/device/verify?code=" + userCode);
  // These are the defaults; the settings test below lowers both to 1.
  EXPECT_EQ(answer["interval"], 5);
  EXPECT_EQ(answer["expiresIn"], 900);
  // Only the device code earns a token, so it must be long and must not be the user code.
  EXPECT_GE(answer["deviceCode"].get<std::string>().size(), 40u);
  EXPECT_NE(answer["deviceCode"], userCode);

  // The page shows the code and the device's name, escaped.
  auto page = svc.http().Get(("/api/device/verify?code=" + userCode).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find(userCode), std::string::npos);
  EXPECT_NE(page->body.find("&lt;b&gt;desk&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(page->body.find("<b>desk"), std::string::npos);
}

TEST(DeviceSignIn, ApprovedCodeHandsOutAWorkingTokenOnce) {
  RunningService svc;
  // With new accounts approved, the first sign-in under a new name gets its token at once, with no
  // admin step.
  svc.control("POST", "/control/config", {{"newAccounts", "approved"}});
  SignIn signIn = startSignIn(svc);
  // Before anyone decides, polling only reports waiting.
  EXPECT_EQ(pollStatus(svc, signIn), "waiting");

  // The user code is read without regard to letter case or the dash.
  SignIn typed = signIn;
  // Drops the character at index 4 (the dash), pads with spaces and lowercases: "ABCD-EFGH"
  // becomes "  abcdefgh ".
  typed.userCode = "  " + signIn.userCode.substr(0, 4) + signIn.userCode.substr(5) + " ";
  for (char& c : typed.userCode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto page = decide(svc, typed, "approve", "Tavek");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("signed in as Tavek"), std::string::npos);

  // Polls with the original device code; only the typed user code differed.
  auto approved = bodyOf(poll(svc, signIn));
  EXPECT_EQ(approved["status"], "approved");
  EXPECT_EQ(approved["user"]["name"], "Tavek");
  EXPECT_EQ(approved["user"]["provider"], "discord");
  // The handed-out token must work as a bearer token and give the same user the poll reported.
  auto me = svc.http().Get("/api/me", RunningService::bearer(approved["token"]));
  ASSERT_TRUE(me);
  EXPECT_EQ(bodyOf(me), approved["user"]);

  // The code is used up: a second poll gets no second token.
  EXPECT_EQ(bodyOf(poll(svc, signIn)), (nlohmann::json{{"status", "expired"}}));
  // A second sign-in with the same name finds the same account.
  SignIn again = startSignIn(svc);
  // Approving under the same name again must resolve to the existing account, not make a new one.
  decide(svc, again, "approve", "Tavek");
  EXPECT_EQ(bodyOf(poll(svc, again))["user"]["id"], approved["user"]["id"]);
}

TEST(DeviceSignIn, NewAccountWaitsForTheAdminThenSignsIn) {
  // Without the config change, the new account is created pending.
  RunningService svc;  // new accounts wait for approval by default
  SignIn signIn = startSignIn(svc);
  auto page = decide(svc, signIn, "approve", "Newcomer");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("waits for the admin"), std::string::npos);
  // The page carries the admin's form that posts to the standing route.
  EXPECT_NE(page->body.find("action=\"/control/accounts/standing\""), std::string::npos);

  // Two polls show the pending answer repeats: unlike an approval, it does not use up the code.
  for (int i = 0; i < 2; ++i) {
    auto waiting = poll(svc, signIn);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->status, 403);
    EXPECT_EQ(bodyOf(waiting), (nlohmann::json{{"error", "Waiting for approval by the admin"},
                                               {"account", "pending"}}));
  }

  // The admin's button on the page posts a form.
  std::string account = svc.control("GET", "/control/device")[0]["account"];
  // Posted as a form like the page's button, and answered with HTML rather than JSON.
  auto admin = svc.http().Post("/control/accounts/standing",
                               httplib::Params{{"account", account}, {"standing", "approved"}});
  ASSERT_TRUE(admin);
  EXPECT_EQ(admin->status, 200);
  EXPECT_NE(admin->get_header_value("Content-Type").find("text/html"), std::string::npos);
  // The same device code now resolves to approved with no new decision.
  EXPECT_EQ(pollStatus(svc, signIn), "approved");
}

TEST(DeviceSignIn, OutcomesThatEndTheSignIn) {
  RunningService svc;
  // A blocked account under this name makes the approval below end in a block.
  svc.signedIn("Outcast", "blocked");

  SignIn blocked = startSignIn(svc);
  decide(svc, blocked, "approve", "Outcast");
  auto answer = poll(svc, blocked);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 403);
  EXPECT_EQ(bodyOf(answer), (nlohmann::json{{"error", "This account is blocked by the admin"},
                                            {"account", "blocked"}}));

  SignIn declined = startSignIn(svc);
  decide(svc, declined, "decline");
  EXPECT_EQ(pollStatus(svc, declined), "denied");
  // A decided code cannot be decided again.
  EXPECT_EQ(decide(svc, declined, "approve")->status, 409);

  SignIn expired = startSignIn(svc);
  // Expired through the control route rather than by waiting out the lifetime.
  svc.control("POST", "/control/device/expire", {{"userCode", expired.userCode}});
  EXPECT_EQ(pollStatus(svc, expired), "expired");
  // An expired user code no longer has a verification page.
  EXPECT_EQ(svc.http().Get(("/api/device/verify?code=" + expired.userCode).c_str())->status, 404);

  // An unknown device code is 404; a body with no deviceCode at all is 400.
  EXPECT_EQ(poll(svc, SignIn{"no-such-code", ""})->status, 404);
  EXPECT_EQ(svc.http().Post("/api/device/poll", "{}", "application/json")->status, 400);
}

TEST(DeviceSignIn, CodeLifetimeAndIntervalFollowTheSettings) {
  RunningService svc;
  svc.control("POST", "/control/config", {{"deviceInterval", 1}, {"deviceExpiresIn", 1}});
  // No deviceName is sent, so the listing below shows the default name.
  auto answer = bodyOf(svc.http().Post("/api/device/start", "{}", "application/json"));
  EXPECT_EQ(answer["interval"], 1);
  EXPECT_EQ(answer["expiresIn"], 1);
  auto devices = svc.control("GET", "/control/device");
  EXPECT_EQ(devices[0]["deviceName"], "this computer");

  // Sent directly, since control() would count the expected 400 as a failure.
  auto bad = svc.http().Post("/control/config", R"({"deviceInterval":0})", "application/json");
  EXPECT_EQ(bad->status, 400);
}

TEST(DeviceSignIn, DeviceStreamTellsOfEveryDecision) {
  RunningService svc;
  SignIn signIn = startSignIn(svc);
  // A body makes EventReader POST; no auth header is sent, since the device code alone names the
  // sign-in.
  EventReader stream(svc.service().port(), "/api/events/device", {},
                     nlohmann::json{{"deviceCode", signIn.deviceCode}}.dump());
  ASSERT_EQ(stream.status(), 200);

  svc.control("POST", "/control/device/approve", {{"userCode", signIn.userCode}, {"name", "Nim"}});
  // One whole frame: the event name, a single data line and the blank line that ends it.
  EXPECT_TRUE(stream.waitFor("event: device\ndata: {\"status\":\"approved\"}\n\n"));

  // The admin letting the account in wakes the sign-in too.
  std::string account = svc.control("GET", "/control/device")[0]["account"];
  svc.control("POST", "/control/accounts/standing",
              {{"account", account}, {"standing", "approved"}});
  // times = 2: the standing change must produce a second device event on the same stream.
  EXPECT_TRUE(stream.waitFor("event: device\n", 2));
  // Device frames carry no id: field.
  EXPECT_EQ(stream.text().find("id:"), std::string::npos);

  // An unknown device code refuses the stream outright.
  EventReader unknown(svc.service().port(), "/api/events/device", {}, R"({"deviceCode":"nope"})");
  EXPECT_EQ(unknown.status(), 404);
}

}  // namespace
}  // namespace quillmark::devservice::testing
