/*
 * Runs the device sign-in flow on a virtual clock against a scripted start call, a queue of
 * scripted poll answers and a scripted device event stream. It checks the resulting token or
 * failure, the time each poll was sent and the callbacks made along the way. The fixture wires the
 * options' cancel signal and callbacks to recorders. Each polled() call adds one poll answer in
 * order and notes the clock time when that poll goes out. outcomeOf runs a sign-in to its end and
 * flattens any result into an Outcome, so each case is checked with one equality.
 */
#include "ui/service/device_sign_in.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_ports.hpp"
#include "tests/support/later.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/scripted_fetch.hpp"
#include "tests/support/virtual_loop.hpp"
#include "tests/ui/service/stream_script.hpp"
#include "ui/service/errors.hpp"

namespace quillmark {
namespace {

using nlohmann::json;
using testing::StreamedBody;

constexpr const char* kRoot = "https://svc.example/";
constexpr const char* kStartUrl = "https://svc.example/api/device/start";
constexpr const char* kPollUrl = "https://svc.example/api/device/poll";
constexpr const char* kVerifyUrl = "https://svc.example/api/device/verify?code=WXYZ-1234";

// Builds the start answer from defaults, so a case states only what it changes. A null value
// removes that key to test a missing field, and any other value replaces it.
json started(json changes = json::object()) {
  json answer = {{"deviceCode", "dc-1"},
                 {"userCode", "WXYZ-1234"},
                 {"verifyUrl", "api/device/verify?code=WXYZ-1234"},
                 {"interval", 5},
                 {"expiresIn", 900}};
  for (auto& [key, value] : changes.items()) {
    if (value.is_null()) {
      answer.erase(key);
    } else {
      answer[key] = value;
    }
  }
  return answer;
}

const json kApproved = {{"status", "approved"}, {"token", "tok-1"}, {"user", {{"name", "Tavek"}}}};
const json kNotYet = {{"status", "waiting"}};

// How a sign-in ended: the token, or the failure's kind and message.
struct Outcome {
  std::string token;
  std::string reason;  // the SignInError's reason, or the status of an ApiError
  std::string message;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "{" << outcome.token << ", " << outcome.reason << ", " << outcome.message << "}";
}

Outcome approvedWith(std::string token) { return Outcome{std::move(token), "", ""}; }
Outcome failedWith(std::string reason, std::string message) {
  return Outcome{"", std::move(reason), std::move(message)};
}

class DeviceSignInTest : public ::testing::Test {
 protected:
  DeviceSignInTest() {
    options.signal = cancel.token();
    options.onCode = [this](const DeviceCode& code) {
      calls.push_back("code " + code.userCode + " " + code.verifyUrl);
    };
    options.onWaitingForApproval = [this](const std::string& message) {
      calls.push_back("waiting " + message);
    };
    options.onLetIn = [this] { calls.push_back("let in"); };
    options.onLive = [this](bool live) { lives.push_back(live); };
  }

  void starts(json answer) { script.answer("POST", kStartUrl, 200, answer.dump()); }

  // The next poll gets `status` with `body`, and its time is noted.
  void polled(int status, json body) {
    script.handle("POST", kPollUrl, [this, status, body](const testing::ScriptedFetch::Request&) {
      pollTimes.push_back(loop.monotonicMs());
      return testing::later([status, body] { return testing::answerOf(status, body.dump()); });
    });
  }
  void polled(json body) { polled(200, std::move(body)); }
  void pollHasNoAnswer() {
    script.handle("POST", kPollUrl, [this](const testing::ScriptedFetch::Request&) {
      pollTimes.push_back(loop.monotonicMs());
      return testing::later([]() -> FetchAnswer { throw std::runtime_error("no route"); });
    });
  }

  Task<DeviceSignIn> signIn() {
    return runDeviceSignIn(api, opener, "Tavek's desk", options);
  }

  // Runs the task on the loop until it ends. Sign-in failures give their reason, API errors their
  // status as text and network errors the word network, each with the error's message.
  Outcome outcomeOf(Task<DeviceSignIn> task) {
    try {
      return approvedWith(testing::runTask(loop, task).token);
    } catch (const SignInError& error) {
      return failedWith(error.reason(), error.what());
    } catch (const ApiError& error) {
      return failedWith(std::to_string(error.status()), error.what());
    } catch (const NetworkError& error) {
      return failedWith("network", error.what());
    }
  }

  // True when every request made to the device stream has been aborted, which also holds when none
  // was made.
  bool deviceStreamClosed() {
    for (const FetchRequest& request : deviceStream.requests()) {
      if (!request.abort.cancelled()) return false;
    }
    return true;
  }

  testing::ScriptedFetch script;
  ServiceApi api{kRoot, script.fetch(), [] { return readyTask(std::optional<std::string>()); },
                 [] { return ClientInfo{}; }};
  testing::FakeUrlOpener opener;
  CancelSource cancel;
  DeviceSignInOptions options;
  std::vector<std::string> calls;
  std::vector<bool> lives;
  std::vector<std::int64_t> pollTimes;
  testing::VirtualLoop loop;
  testing::StreamScript deviceStream{script, loop, "POST",
                                     "https://svc.example/api/events/device"};
};

TEST_F(DeviceSignInTest, PollsAtTheServicesIntervalAfterAFirstSleep) {
  struct Case {
    json interval;  // null: missing
    std::int64_t everyMs;
  };
  // Polling starts with one full sleep, so the polls land at one and two intervals after the
  // start. A missing, zero or non-numeric interval falls back to 5 s. Values below one second,
  // negative ones included, become 1 s, and fractions are kept: 1.25 puts polls 1,250 ms apart.
  // The device stream answers 404, so its slower live pace plays no part.
  const Case cases[] = {{nullptr, 5'000}, {0, 5'000},    {"soon", 5'000}, {0.5, 1'000},
                        {-3, 1'000},      {12, 12'000}, {1.25, 1'250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval.dump());
    pollTimes.clear();
    // The fixture and clock carry over between cases, so times are taken relative to when each
    // case begins.
    const std::int64_t begun = loop.monotonicMs();
    starts(started({{"interval", c.interval}}));
    deviceStream.status(404);
    polled(kNotYet);
    polled(kApproved);
    EXPECT_EQ(outcomeOf(signIn()), approvedWith("tok-1"));
    EXPECT_EQ(pollTimes, (std::vector<std::int64_t>{begun + c.everyMs, begun + 2 * c.everyMs}));
  }
  // The request carried the device name, and the code its device code.
  EXPECT_EQ(json::parse(std::get<std::string>(script.requests()[0].request.body)),
            (json{{"deviceName", "Tavek's desk"}}));
  EXPECT_EQ(json::parse(std::get<std::string>(deviceStream.requests()[0].body)),
            (json{{"deviceCode", "dc-1"}}));
}

TEST_F(DeviceSignInTest, TheApprovalWaitPollsAtLeastEvery15SecondsAndSlowDownsAddUp) {
  starts(started());
  deviceStream.status(404);
  const json pending = {{"error", "Waiting for approval by the admin"}, {"account", "pending"}};
  polled(403, pending);
  polled(403, pending);
  polled(kNotYet);  // let in: back to the service's 5 s
  polled(429, json::object());
  polled(429, json::object());
  polled(kNotYet);
  polled(kApproved);
  EXPECT_EQ(outcomeOf(signIn()), approvedWith("tok-1"));
  // Traced: the first poll comes after the 5 s sleep. Each pending 403 makes the next gap 15 s
  // (20, 35). The plain waiting answer after them brings back 5 s (40). Each 429 then adds 5 s,
  // giving gaps of 10 and 15 s (50, 65), and that longer gap stays for the later polls (80).
  EXPECT_EQ(pollTimes, (std::vector<std::int64_t>{5'000, 20'000, 35'000, 40'000, 50'000, 65'000,
                                                  80'000}));
  // onCode gets the link resolved against the service root, and onWaitingForApproval gets the
  // 403's error text once per pending answer. onLetIn is called when a plain waiting answer
  // follows them.
  EXPECT_EQ(calls, (std::vector<std::string>{"code WXYZ-1234 " + std::string(kVerifyUrl),
                                             "waiting Waiting for approval by the admin",
                                             "waiting Waiting for approval by the admin",
                                             "let in"}));
  EXPECT_EQ(opener.opened, (std::vector<std::string>{kVerifyUrl}));
}

TEST_F(DeviceSignInTest, EndsAsTheAnswersAndTheCodesLifetimeSay) {
  const json pending = {{"error", "Waiting for approval by the admin"}, {"account", "pending"}};
  const json blocked = {{"error", "This account is blocked by the admin"}, {"account", "blocked"}};
  const std::string expired = "The sign-in code expired. Try again.";
  const std::string expiredWaiting =
      "The sign-in code expired while your account waits for approval. Sign in again once Tavek "
      "has approved you.";
  struct Poll {
    int status;
    json body;
  };
  struct Case {
    const char* what;
    json lifetime;  // expiresIn; null: missing
    std::vector<Poll> polls;
    Outcome outcome;
  };
  // The device stream is live from the second sleep on, so with a 10 s
  // lifetime the second poll comes at 35 s, after the deadline, and counts.
  const Case cases[] = {
      {"approved after the lifetime ran out", 10, {{403, pending}, {200, kApproved}},
       approvedWith("tok-1")},
      {"ran out while waiting for the admin", 10, {{403, pending}, {403, pending}},
       failedWith("expired", expiredWaiting)},
      {"ran out after being let in", 10, {{403, pending}, {200, kNotYet}},
       failedWith("expired", expired)},
      {"the service says expired while waiting", 900, {{403, pending}, {200, {{"status", "expired"}}}},
       failedWith("expired", expiredWaiting)},
      {"a missing lifetime is one second", nullptr, {{200, kNotYet}},
       failedWith("expired", expired)},
      {"declined", 900, {{200, {{"status", "denied"}}}},
       failedWith("denied", "The sign-in was declined, in the browser or by the admin.")},
      {"blocked", 900, {{403, blocked}}, failedWith("403", "This account is blocked by the admin")},
      {"an unknown code", 900, {{404, {{"error", "Unknown code"}}}},
       failedWith("404", "Unknown code")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    starts(started({{"expiresIn", c.lifetime}}));
    std::shared_ptr<StreamedBody> body = deviceStream.live();
    // Each case scripts exactly its polls, so the check on script.unused() shows that the sign-in
    // stopped at the last one.
    for (const Poll& poll : c.polls) polled(poll.status, poll.body);
    // Cleared here so the expected list holds only this sign-in's onLive calls.
    lives.clear();
    EXPECT_EQ(outcomeOf(signIn()), c.outcome);
    EXPECT_EQ(script.unused(), 0u);
    // However it ended, the device stream is closed and onLive detached.
    loop.runReady();
    EXPECT_TRUE(deviceStreamClosed());
    EXPECT_EQ(lives, (std::vector<bool>{false, false, true}));
  }
}

TEST_F(DeviceSignInTest, PollsWithoutAnAnswerAreToleratedAndAFailedStartEndsAtOnce) {
  starts(started());
  deviceStream.status(404);
  pollHasNoAnswer();
  pollHasNoAnswer();
  polled(kApproved);
  EXPECT_EQ(outcomeOf(signIn()), approvedWith("tok-1"));
  // A poll whose fetch throws is passed over like a waiting answer, and the next one comes after
  // the usual 5 s, giving 5, 10 and 15 s.
  EXPECT_EQ(pollTimes, (std::vector<std::int64_t>{5'000, 10'000, 15'000}));

  // A failed start ends at once with its error: a 503 becomes an ApiError carrying the error
  // field, and a thrown fetch becomes a network error. Neither opens the device stream, which
  // keeps the single request from the first sign-in.
  script.answer("POST", kStartUrl, 503, R"({"error":"Down for maintenance"})");
  EXPECT_EQ(outcomeOf(signIn()), failedWith("503", "Down for maintenance"));
  script.failWith("POST", kStartUrl, "connection refused");
  EXPECT_EQ(outcomeOf(signIn()), failedWith("network", "connection refused"));
  EXPECT_EQ(deviceStream.requests().size(), 1u);
}

TEST_F(DeviceSignInTest, TheSignInLinkMustLeadToTheService) {
  struct Case {
    json link;  // null: missing
    std::string opened;  // empty: refused
    std::string message;
  };
  const std::string unreadable = "The service sent a sign-in link the app cannot open.";
  // Relative links resolve against the service root, and one starting with a slash takes the
  // root's host. A link is opened as given when its scheme, host and port match the service, with
  // host case ignored and 443 equal to the default https port. Another host, scheme or port fails
  // as bad-url and names the link's origin. A link that does not parse, a mailto link, a
  // non-string or a missing link fails with the unreadable message.
  const Case cases[] = {
      {"api/device/verify?code=WXYZ-1234", kVerifyUrl, ""},
      {"/verify?code=1", "https://svc.example/verify?code=1", ""},
      {"https://SVC.example:443/v", "https://SVC.example:443/v", ""},
      {"https://evil.example/verify", "",
       "The sign-in link points to https://evil.example, not the recordings service."},
      {"http://svc.example/verify", "",
       "The sign-in link points to http://svc.example, not the recordings service."},
      {"https://svc.example:8443/v", "",
       "The sign-in link points to https://svc.example:8443, not the recordings service."},
      {"https://exa mple/", "", unreadable},
      {"http://[::1", "", unreadable},
      {"mailto:admin@svc.example", "", unreadable},
      {42, "", unreadable},
      {nullptr, "", unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link.dump());
    calls.clear();
    opener.opened.clear();
    const std::size_t streams = deviceStream.requests().size();
    starts(started({{"verifyUrl", c.link}}));
    // A refused link shows no code and opens no device stream and no browser.
    if (c.opened.empty()) {
      EXPECT_EQ(outcomeOf(signIn()), failedWith("bad-url", c.message));
      EXPECT_EQ(calls, std::vector<std::string>{});
      EXPECT_EQ(deviceStream.requests().size(), streams);
    } else {
      deviceStream.status(404);
      polled(kApproved);
      EXPECT_EQ(outcomeOf(signIn()), approvedWith("tok-1"));
      EXPECT_EQ(calls, (std::vector<std::string>{"code WXYZ-1234 " + c.opened}));
    }
    // Lets queued work finish before the opener is checked.
    loop.runReady();
    EXPECT_EQ(opener.opened, c.opened.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{c.opened});
  }

  // A browser that does not come up ends nothing.
  opener.failure = "no browser";
  starts(started());
  deviceStream.status(404);
  polled(kApproved);
  EXPECT_EQ(outcomeOf(signIn()), approvedWith("tok-1"));
}

TEST_F(DeviceSignInTest, DeviceEventsBringAPollAtOnceWhileTheLiveStreamSlowsPolling) {
  starts(started());
  std::shared_ptr<StreamedBody> body = deviceStream.live();
  polled(kNotYet);
  // The third poll's answer waits until the test gives it.
  Deferred<FetchAnswer> third;
  polled(kNotYet);
  script.handle("POST", kPollUrl, [&](const testing::ScriptedFetch::Request&) {
    pollTimes.push_back(loop.monotonicMs());
    return third.task();
  });
  polled(kNotYet);
  polled(kApproved);
  Task<DeviceSignIn> signingIn = signIn();

  // The first sleep began before the stream was live; the next ones last 30 s.
  loop.advance(5'000);
  loop.runReady();
  EXPECT_EQ(pollTimes, (std::vector<std::int64_t>{5'000}));
  // At 7 s an event with another name brings no poll, while a device event brings one at once. Its
  // data saying approved does not end the sign-in, since that poll still gets a waiting answer.
  loop.advance(2'000);
  body->push("event: other\ndata: {}\n\n");
  loop.runReady();
  EXPECT_EQ(pollTimes.size(), 1u);
  body->push("event: device\ndata: {\"status\":\"approved\"}\n\n");
  loop.runReady();
  EXPECT_EQ(pollTimes, (std::vector<std::int64_t>{5'000, 7'000}));
  // An event without data that arrives during a poll makes the next sleep
  // return at once.
  loop.advance(30'000);
  loop.runReady();
  ASSERT_EQ(pollTimes, (std::vector<std::int64_t>{5'000, 7'000, 37'000}));
  body->push("event: device\n\n");
  loop.runReady();
  third.resolve(testing::answerOf(200, kNotYet.dump()));
  loop.runReady();
  // The fourth poll shares the third's 37 s time, and the fifth follows a normal 30 s sleep at 67
  // s.
  EXPECT_EQ(pollTimes, (std::vector<std::int64_t>{5'000, 7'000, 37'000, 37'000}));
  loop.advance(30'000);
  EXPECT_EQ(outcomeOf(signingIn), approvedWith("tok-1"));
  EXPECT_EQ(pollTimes, (std::vector<std::int64_t>{5'000, 7'000, 37'000, 37'000, 67'000}));
  EXPECT_EQ(lives, (std::vector<bool>{false, false, true}));
}

TEST_F(DeviceSignInTest, CancellingDuringALongSleepEndsAtOnceAndStopsTheStream) {
  starts(started());
  deviceStream.live();
  polled(kNotYet);
  Task<DeviceSignIn> signingIn = signIn();
  // The 5 s first sleep, a poll at 5 s, then 10 s into the 30 s sleep that a live stream brings.
  loop.advance(5'000 + 10'000);
  loop.runReady();
  cancel.cancel();
  loop.runReady();
  ASSERT_TRUE(signingIn.done());
  EXPECT_EQ(outcomeOf(signingIn), failedWith("cancelled", "Sign-in cancelled."));
  // The clock did not move: cancelling ends the sleep at 15 s instead of waiting for its timer,
  // and no timer is left behind.
  EXPECT_EQ(loop.monotonicMs(), 15'000);
  EXPECT_TRUE(deviceStreamClosed());
  EXPECT_EQ(loop.pendingTimers(), 0u);
  EXPECT_EQ(lives, (std::vector<bool>{false, false, true}));

  // A signal that fired before the first sleep ends the sign-in there.
  starts(started());
  deviceStream.status(404);
  EXPECT_EQ(outcomeOf(signIn()), failedWith("cancelled", "Sign-in cancelled."));
  EXPECT_EQ(pollTimes.size(), 1u);
}

TEST_F(DeviceSignInTest, CancellingWhileTheCodeIsAskedForOpensNoBrowser) {
  // The start answer is deferred, so the cancel lands while that request is in flight and the
  // sign-in ends before any code is handed on.
  script.handle("POST", kStartUrl, [](const testing::ScriptedFetch::Request&) {
    return testing::later([] { return testing::answerOf(200, started().dump()); });
  });
  Task<DeviceSignIn> signingIn = signIn();
  cancel.cancel();  // the user cancels before the service has answered
  loop.runReady();
  ASSERT_TRUE(signingIn.done());
  EXPECT_EQ(outcomeOf(signingIn), failedWith("cancelled", "Sign-in cancelled."));
  EXPECT_EQ(calls, std::vector<std::string>{}) << "a code nobody waits for is not shown";
  EXPECT_EQ(opener.opened, std::vector<std::string>{}) << "nor its page opened";
  EXPECT_TRUE(deviceStream.requests().empty());
}

TEST_F(DeviceSignInTest, TheDeviceStreamReconnectsOn429And5xxAndOtherwiseLeavesPollingAlone) {
  struct Case {
    int status;
    bool reconnects;
  };
  // Each case scripts the stream's first answer with a status. For 429 and the 5xx statuses a live
  // connection is also scripted, which the sign-in makes as a second request. Any other status
  // leaves one request, and polling goes on alone. Either way the sign-in succeeds on the second
  // poll.
  for (const Case& c : {Case{429, true}, Case{500, true}, Case{503, true}, Case{400, false},
                        Case{401, false}, Case{404, false}, Case{410, false}}) {
    SCOPED_TRACE(c.status);
    const std::size_t before = deviceStream.requests().size();
    starts(started());
    deviceStream.status(c.status);
    if (c.reconnects) deviceStream.live();
    polled(kNotYet);
    polled(kApproved);
    lives.clear();
    EXPECT_EQ(outcomeOf(signIn()), approvedWith("tok-1"));
    EXPECT_EQ(deviceStream.requests().size(), before + (c.reconnects ? 2 : 1));
    EXPECT_EQ(lives, c.reconnects ? (std::vector<bool>{false, false, false, false, true})
                                  : (std::vector<bool>{false, false, false}));
  }
}

}  // namespace
}  // namespace quillmark
