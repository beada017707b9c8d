/*
 * Tests Account's device sign-in over AccountFixture's scripted service. Answers to the start,
 * each poll and the confirming api/me are queued in order, and the held sleeps let the test
 * release one poll at a time. Poll reports merge only into a signing-in state. The end state,
 * stored token and re-check timer follow the service's answers. Stopping by cancel, sign-out,
 * dispose or destruction leaves no token and no open stream, a new sign-in replaces the running
 * one, and the token never shows in state texts, reports or stderr.
 */
#include "ui/service/account.hpp"

#include "tests/ui/service/account_fixture.hpp"
#include "ui/async/error_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace quillmark {
namespace {

using nlohmann::json;
using testing::AccountFixture;
using testing::answerOf;
using testing::approved;
using testing::codeShown;
using testing::deviceStarted;
using testing::kBlockedByAdmin;
using testing::kMeUrl;
using testing::kNim;
using testing::kPollUrl;
using testing::kStartUrl;
using testing::kVerifyUrl;
using testing::kWaitingForAdmin;
using testing::ScriptedFetch;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Poll refusals that name the account's standing next to the error text, answered with status 403.
const json kWaitingPoll = {{"error", kWaitingForAdmin}, {"account", "pending"}};
const json kBlockedPoll = {{"error", kBlockedByAdmin}, {"account", "blocked"}};
// A second user, distinct from the poll's kNim, so a test can tell whether the state's user came
// from api/me.
const AccountUser kOther{"9", "Oda", "discord", false};

// Renders a state with the fixture's PrintTo so its text can be searched, as the token test does.
std::string textOf(const AccountState& state) {
  std::ostringstream text;
  PrintTo(state, &text);
  return text.str();
}

// A poll whose answer the test gives later.
Deferred<FetchAnswer> pollHeld(AccountFixture& f) {
  // The handler returns the deferred's task, so the poll stays in flight until the test resolves
  // the returned deferred.
  Deferred<FetchAnswer> answer;
  f.service.handle("POST", kPollUrl,
                   [answer](const ScriptedFetch::Request&) { return answer.task(); });
  return answer;
}

TEST(AccountSignIn, TheSignInsReportsMergeIntoItsState) {
  AccountFixture f;
  // The account starts out pending, so the next steps can show the sign-in discarding that state.
  f.meAnswers(403, {{"error", kWaitingForAdmin}});
  f.run(f.account.start());
  std::vector<AccountState> heard;
  auto subscription =
      f.account.state().subscribe([&heard](const AccountState& state) { heard.push_back(state); });

  // Queued in order: the start's answer, a live device stream, then three polls (admin wait, plain
  // wait, approval), then the api/me check after the token is stored.
  f.deviceStartAnswers(200, deviceStarted());
  f.deviceStream.live();
  f.polled(403, kWaitingPoll);
  f.polled(200, {{"status", "waiting"}});
  f.polled(200, approved("tok-2"));
  f.meAnswers(403, {{"error", kWaitingForAdmin}});
  Task<void> signIn = f.account.signInWithDevice();
  // Nothing of the state before is kept.
  EXPECT_EQ(f.now(), AccountState::signingIn());

  // One turn answers the start, shows the code with the stream live and opens the verify link,
  // made absolute against the service root.
  f.loop.runReady();
  AccountState live = codeShown();
  live.live = true;
  EXPECT_EQ(f.now(), live);
  EXPECT_THAT(f.opener.opened, ElementsAre(kVerifyUrl));

  // Each end() releases one sleep, so exactly one poll runs per step.
  ASSERT_TRUE(f.sleeps.end());
  f.loop.runReady();
  AccountState waiting = live;
  waiting.waiting = kWaitingForAdmin;
  waiting.letIn = false;
  // A 403 poll naming the admin sets the waiting text and letIn false.
  EXPECT_EQ(f.now(), waiting);

  ASSERT_TRUE(f.sleeps.end());
  f.loop.runReady();
  AccountState letIn = live;
  letIn.letIn = true;
  // Built from live, not from waiting, so the plain waiting poll clears the admin text and sets
  // letIn true.
  EXPECT_EQ(f.now(), letIn);

  // Approved: stored, then checked; the poll's user is the one still waiting.
  ASSERT_TRUE(f.sleeps.end());
  f.loop.runReady();
  EXPECT_TRUE(signIn.done());
  EXPECT_EQ(f.vault.token, "tok-2");
  EXPECT_EQ(f.now(), AccountState::pending(kNim, kWaitingForAdmin));
  ASSERT_GE(heard.size(), 3u);
  // The last three notices show the stored token being checked: the last report, checking while
  // api/me runs, then its answer.
  EXPECT_THAT(std::vector<AccountState>(heard.end() - 3, heard.end()),
              ElementsAre(letIn, AccountState::checking(),
                          AccountState::pending(kNim, kWaitingForAdmin)));
  // The confirming api/me is the last request and carries the new token, not the absent old one.
  EXPECT_THAT(f.service.requests().back().request.headers,
              Contains(std::pair<std::string, std::string>("Authorization", "Bearer tok-2")));
  // Request 0 is the api/me from start() and request 1 is the start POST, whose body carries the
  // DeviceName result.
  EXPECT_EQ(json::parse(std::get<std::string>(f.service.requests()[1].request.body)),
            (json{{"deviceName", "Nim's desk"}}));
}

// An answer to another call may take the state out of `signing-in`; the
// sign-in's reports then change nothing, but its end still counts.
TEST(AccountSignIn, ReportsReachOnlyASigningInState) {
  AccountFixture f(std::nullopt);
  f.run(f.account.start());
  Task<void> signIn = f.signingIn();
  f.meGetsNoAnswer();
  // Handing over an api/me failure with no answer moves the state to unreachable while the sign-in
  // sleeps.
  EXPECT_FALSE(f.run(f.account.handleError(f.failureOfMe())));
  const AccountState unreachable = f.now();
  ASSERT_EQ(unreachable.state, AccountStatus::unreachable);

  f.polled(403, kWaitingPoll);
  ASSERT_TRUE(f.sleeps.end());
  f.loop.runReady();
  // The poll ran, but its report does not overwrite a state that left signing-in.
  EXPECT_EQ(f.now(), unreachable);

  f.polled(200, approved("tok-2"));
  f.meAnswers(kNim);
  // The approval is still stored and checked, and the check's answer sets the state.
  f.finish(signIn);
  EXPECT_EQ(f.now(), AccountState::active(kNim));
  EXPECT_EQ(f.nextCheckIn(), std::nullopt);  // the confirming check ended the 60 s cycle
}

// The code sets `signing-in` whatever the state turned while it was asked for;
// only the reports after it merge.
TEST(AccountSignIn, TheCodeShowsWhateverTheStateTurnedMeanwhile) {
  AccountFixture f(std::nullopt);
  f.run(f.account.start());
  // The start request hangs until the test resolves it, leaving a window for the state to change.
  Deferred<FetchAnswer> start;
  f.service.handle("POST", kStartUrl,
                   [start](const ScriptedFetch::Request&) { return start.task(); });
  f.deviceStream.hanging();
  Task<void> signIn = f.account.signInWithDevice();
  f.loop.runReady();
  f.meGetsNoAnswer();
  EXPECT_FALSE(f.run(f.account.handleError(f.failureOfMe())));
  ASSERT_EQ(f.now().state, AccountStatus::unreachable);

  start.resolve(answerOf(200, deviceStarted().dump()));
  f.loop.runReady();
  // The code replaces unreachable entirely: nothing of the unreachable state survives.
  EXPECT_EQ(f.now(), codeShown());

  f.polled(403, kWaitingPoll);
  ASSERT_TRUE(f.sleeps.end());
  f.loop.runReady();
  AccountState waiting = codeShown();
  waiting.waiting = kWaitingForAdmin;
  waiting.letIn = false;
  EXPECT_EQ(f.now(), waiting);
  // Ends the still-sleeping sign-in so no task is left waiting when the fixture goes.
  f.account.cancelSignIn();
  f.loop.runReady();
}

// `blocked` has no timer: a sign-in that ends there ends an older re-check.
TEST(AccountSignIn, ASignInEndingBlockedEndsAnOlderRecheck) {
  using Script = std::function<void(AccountFixture&)>;
  // Blocked can come from the start's 403 or from a poll's 403. Both must clear the unreachable
  // re-check timer.
  const std::pair<const char*, Script> ways[] = {
      {"the start",
       [](AccountFixture& f) { f.deviceStartAnswers(403, {{"error", kBlockedByAdmin}}); }},
      {"a poll",
       [](AccountFixture& f) {
         f.deviceStartAnswers(200, deviceStarted());
         f.polled(403, kBlockedPoll);
       }},
  };
  for (const auto& [what, script] : ways) {
    SCOPED_TRACE(what);
    AccountFixture f(std::nullopt);
    f.run(f.account.start());
    f.meGetsNoAnswer();
    EXPECT_FALSE(f.run(f.account.handleError(f.failureOfMe())));
    ASSERT_EQ(f.loop.pendingTimers(), 1u);  // the unreachable re-check
    script(f);
    // The device stream answers 404, so the sign-in advances by polling alone.
    f.deviceStream.status(404);
    f.finish(f.account.signInWithDevice());
    EXPECT_EQ(f.now(), AccountState::blocked(std::nullopt, kBlockedByAdmin));
    EXPECT_EQ(f.nextCheckIn(), std::nullopt);
    // The single api/me is the failed one from the setup; the older re-check never fired.
    EXPECT_EQ(f.asked(kMeUrl), 1);
  }
}

TEST(AccountSignIn, EndsAsTheServiceAnswers) {
  using Script = std::function<void(AccountFixture&)>;
  // Each row scripts the service, then names the end state, the token left in the vault and the
  // delay to the next api/me.
  struct Case {
    const char* what;
    Script script;
    AccountState ends;
    std::optional<std::string> token;  // stored afterwards, and then checked
    // None means no timer is left, as nextCheckIn reports when the loop has no pending timers.
    std::optional<std::int64_t> recheckMs = std::nullopt;
  };
  auto startsThenPolled = [](std::vector<std::pair<int, json>> polls) -> Script {
    return [polls](AccountFixture& f) {
      f.deviceStartAnswers(200, deviceStarted());
      for (const auto& [status, body] : polls) f.polled(status, body);
    };
  };
  auto approvedThenMe = [](int status, json me) -> Script {
    return [status, me](AccountFixture& f) {
      f.deviceStartAnswers(200, deviceStarted());
      f.polled(200, approved("tok-2"));
      f.meAnswers(status, me);
    };
  };
  auto starts = [](int status, json answer) -> Script {
    return [status, answer](AccountFixture& f) { f.deviceStartAnswers(status, answer); };
  };
  // The rows rest on a few rules. api/me decides the user (kOther, not the poll's kNim). A pending
  // check re-asks after 180'000 ms. "svc.example.evil" shares the service root's prefix but is
  // another origin, so it is refused by origin and not by string prefix.
  const Case cases[] = {
      {"approved and confirmed", approvedThenMe(200, testing::userJson(kOther)),
       AccountState::active(kOther), "tok-2"},
      {"approved, the check waits for the admin",
       approvedThenMe(403, {{"error", kWaitingForAdmin}}),
       AccountState::pending(kNim, kWaitingForAdmin), "tok-2", 180'000},
      {"approved, the check is blocked", approvedThenMe(403, {{"error", kBlockedByAdmin}}),
       AccountState::blocked(kNim, kBlockedByAdmin), "tok-2"},
      {"declined", startsThenPolled({{200, {{"status", "denied"}}}}),
       AccountState::signedOut("The sign-in was declined, in the browser or by the admin."),
       std::nullopt},
      {"expired",
       startsThenPolled({{200, {{"status", "waiting"}}}, {200, {{"status", "expired"}}}}),
       AccountState::signedOut("The sign-in code expired. Try again."), std::nullopt},
      {"expired waiting for the admin",
       startsThenPolled({{403, kWaitingPoll}, {200, {{"status", "expired"}}}}),
       AccountState::signedOut("The sign-in code expired while your account waits for "
                               "approval. Sign in again once Tavek has approved you."),
       std::nullopt},
      {"a link to another origin",
       starts(200, deviceStarted({{"verifyUrl", "https://svc.example.evil/device"}})),
       AccountState::signedOut(
           "The sign-in link points to https://svc.example.evil, not the recordings service."),
       std::nullopt},
      {"the start waits for the admin", starts(403, {{"error", kWaitingForAdmin}}),
       AccountState::pending(std::nullopt, kWaitingForAdmin), std::nullopt},
      {"the start is blocked", starts(403, {{"error", kBlockedByAdmin}}),
       AccountState::blocked(std::nullopt, kBlockedByAdmin), std::nullopt},
      {"a poll is blocked", startsThenPolled({{403, kWaitingPoll}, {403, kBlockedPoll}}),
       AccountState::blocked(std::nullopt, kBlockedByAdmin), std::nullopt},
      {"the start gets no answer",
       [](AccountFixture& f) {
         f.service.failWith("POST", kStartUrl, "Could not connect to server");
       },
       AccountState::signedOut("Could not connect to server"), std::nullopt},
      {"the start fails", starts(500, {{"error", "Internal error"}}),
       AccountState::signedOut("Internal error"), std::nullopt},
      {"a poll is refused", startsThenPolled({{401, {{"error", "Unauthorized"}}}}),
       AccountState::signedOut("Unauthorized"), std::nullopt},
      {"approved without a user record",
       startsThenPolled({{200, {{"status", "approved"}, {"token", "tok-2"}}}}),
       AccountState::signedOut("The service sent a user record that is not an object."),
       std::nullopt},
      {"approved without a token",
       startsThenPolled({{200, {{"status", "approved"}, {"user", testing::userJson(kNim)}}}}),
       AccountState::signedOut("The service approved the sign-in without a token."),
       std::nullopt},
      {"approved, the token cannot be stored",
       [](AccountFixture& f) {
         f.deviceStartAnswers(200, deviceStarted());
         f.polled(200, approved("tok-2"));
         // The vault write fails, and its message becomes the signed-out text, with no token left.
         f.vault.setFailure = "cannot write token.hold: No space left on device";
       },
       AccountState::signedOut("cannot write token.hold: No space left on device"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fixture with no stored token for each row keeps vault and request counts per row.
    AccountFixture f(std::nullopt);
    f.run(f.account.start());
    c.script(f);
    f.deviceStream.status(404);
    Task<void> signIn = f.account.signInWithDevice();
    f.finish(signIn);
    EXPECT_EQ(f.now(), c.ends);
    EXPECT_EQ(f.vault.token, c.token);
    // api/me is asked only by the check that follows a stored token, so rows without a token never
    // ask it.
    EXPECT_EQ(f.asked(kMeUrl), c.token ? 1 : 0);
    EXPECT_EQ(f.nextCheckIn(), c.recheckMs);
  }
}

// Without start(), the only request is the sign-in's own start.
TEST(AccountSignIn, AForeignLinkIsNotOpened) {
  AccountFixture f(std::nullopt);
  f.deviceStartAnswers(200, deviceStarted({{"verifyUrl", "https://elsewhere.example/device"}}));
  f.finish(f.account.signInWithDevice());
  EXPECT_EQ(f.now().state, AccountStatus::signedOut);
  EXPECT_TRUE(f.opener.opened.empty());
  // A foreign link ends the sign-in before any poll: nothing is polled or opened.
  EXPECT_EQ(f.asked(kPollUrl), 0);
}

// Each way to stop a sign-in, at each point where it may wait: it ends
// `signed-out` without a message, no token is left and none is checked, and
// the device stream is closed.
TEST(AccountSignIn, CancellingSigningOutOrDisposingEndsTheSignIn) {
  struct Stop {
    const char* what;
    std::function<void(AccountFixture&)> stop;
  };
  const Stop stops[] = {
      {"cancelSignIn", [](AccountFixture& f) { f.account.cancelSignIn(); }},
      {"signOut", [](AccountFixture& f) { f.account.signOut().detach(); }},
      {"dispose", [](AccountFixture& f) { f.account.dispose(); }},
  };
  // The four points where a sign-in can wait: its sleep, an approving poll, a failing poll, and
  // the vault write of the approved token.
  enum class When { sleeping, approvingPollInFlight, failingPollInFlight, tokenBeingStored };
  for (const Stop& s : stops) {
    for (When when : {When::sleeping, When::approvingPollInFlight, When::failingPollInFlight,
                      When::tokenBeingStored}) {
      // The trace shows the When value as its number, in enum order starting at 0.
      SCOPED_TRACE(std::string(s.what) + " at " + std::to_string(static_cast<int>(when)));
      AccountFixture f(std::nullopt);
      f.run(f.account.start());
      Task<void> signIn = f.signingIn();
      std::optional<Deferred<FetchAnswer>> poll;
      int writes = 0;
      f.vault.onWritten = [&writes] { ++writes; };
      if (when == When::sleeping) {
        s.stop(f);
      } else {
        // The poll is held, then one sleep is released so the poll is in flight when the stop
        // comes.
        poll = pollHeld(f);
        ASSERT_TRUE(f.sleeps.end());
        f.loop.runReady();
        ASSERT_EQ(f.asked(kPollUrl), 1);
        if (when != When::tokenBeingStored) {
          s.stop(f);
        } else {
          // The stop runs from inside the vault write, so the token reached the vault once, and
          // none is left at the end.
          f.vault.onWritten = [&] {
            ++writes;
            s.stop(f);
          };
        }
        // The held poll then answers: 500 for the failing case, approval for the others.
        poll->resolve(when == When::failingPollInFlight
                          ? answerOf(500, R"({"error":"Internal error"})")
                          : answerOf(200, approved("tok-2").dump()));
      }
      f.loop.runReady();
      EXPECT_TRUE(signIn.done());
      EXPECT_EQ(f.now(), AccountState::signedOut());
      EXPECT_EQ(f.vault.token, std::nullopt);
      // Stopped before the store, the token never reached the vault.
      EXPECT_EQ(writes, when == When::tokenBeingStored ? 1 : 0);
      EXPECT_EQ(f.asked(kMeUrl), 0);
      EXPECT_TRUE(f.deviceStreamClosed());
      EXPECT_EQ(f.loop.pendingTimers(), 0u);
      // No sleep is still in progress to end.
      EXPECT_FALSE(f.sleeps.end());
    }
  }
}

// A sign-in asked of a stopped account (a page still showing it) must not put
// a token into the vault that the next start reads.
TEST(AccountSignIn, ADisposedAccountStartsNoSignIn) {
  AccountFixture f(std::nullopt);
  f.run(f.account.start());
  // Disposed before anything is scripted. The queued answers below would store tok-2 if the
  // sign-in went ahead.
  f.account.dispose();
  f.deviceStartAnswers(200, deviceStarted());
  f.deviceStream.hanging();
  f.polled(200, approved("tok-2"));
  f.meAnswers(kNim);
  Task<void> signIn = f.account.signInWithDevice();
  // At most ten turns, so the test ends even if the task keeps waiting; each turn also releases
  // any sleep.
  for (int turn = 0; turn < 10 && !signIn.done(); ++turn) {
    f.loop.runReady();
    f.sleeps.end();
  }

  EXPECT_TRUE(signIn.done());
  EXPECT_EQ(f.vault.token, std::nullopt);
  EXPECT_EQ(f.now(), AccountState::signedOut());
  // The sign-in never reached the service.
  EXPECT_EQ(f.asked(kStartUrl), 0);
}

TEST(AccountSignIn, CancellingWithoutASignInChangesNothing) {
  AccountFixture f(std::nullopt);
  f.run(f.account.start());
  int sets = 0;
  auto subscription = f.account.state().subscribe([&sets](const AccountState&) { ++sets; });
  f.account.cancelSignIn();
  f.loop.runReady();
  // The one notice is the subscription's own; cancelling with no sign-in adds none.
  EXPECT_EQ(sets, 1);
}

TEST(AccountSignIn, ANewSignInReplacesTheRunningOne) {
  AccountFixture f(std::nullopt);
  f.run(f.account.start());
  Task<void> first = f.signingIn();
  std::vector<AccountState> heard;
  auto subscription =
      f.account.state().subscribe([&heard](const AccountState& state) { heard.push_back(state); });

  // Another device code and user code tell the second sign-in's requests and state apart from the
  // first's.
  f.deviceStartAnswers(200, deviceStarted({{"deviceCode", "dc-2"},
                                           {"userCode", "QRST-5678"},
                                           {"verifyUrl", "device?code=QRST-5678"}}));
  f.deviceStream.hanging();
  Task<void> second = f.account.signInWithDevice();
  f.loop.runReady();
  // The first task ends during the same turn that shows the second code.
  EXPECT_TRUE(first.done());
  AccountState newCode =
      AccountState::signingIn("QRST-5678", "https://svc.example/device?code=QRST-5678");
  newCode.live = false;
  EXPECT_EQ(f.now(), newCode);
  // The first one ended without a word: no `signed-out` came between.
  for (const AccountState& state : heard) EXPECT_EQ(state.state, AccountStatus::signingIn);
  // The first stream connection is aborted and the second stays open.
  EXPECT_TRUE(f.deviceStream.requests().front().abort.cancelled());
  EXPECT_FALSE(f.deviceStream.requests().back().abort.cancelled());

  // Only the second polls, and it alone decides.
  f.polled(200, {{"status", "denied"}});
  f.finish(second);
  // One poll in all, and its body names dc-2, so the first sign-in never polled after it was
  // replaced.
  EXPECT_EQ(f.asked(kPollUrl), 1);
  EXPECT_EQ(json::parse(std::get<std::string>(f.service.requests().back().request.body)),
            (json{{"deviceCode", "dc-2"}}));
  EXPECT_EQ(f.now(),
            AccountState::signedOut("The sign-in was declined, in the browser or by the admin."));
}

TEST(AccountSignIn, AnAccountThatGoesEndsItsSignInWithoutIt) {
  AccountFixture f(std::nullopt);
  // A separate Account owned here, so the test can destroy it while the fixture's collaborators
  // live on.
  std::unique_ptr<Account> account = f.anotherAccount();
  f.deviceStartAnswers(200, deviceStarted());
  f.deviceStream.hanging();
  Task<void> signIn = account->signInWithDevice();
  f.loop.runReady();
  ASSERT_EQ(account->state().value(), codeShown());
  // The approving poll is on its way when the account goes.
  Deferred<FetchAnswer> poll = pollHeld(f);
  ASSERT_TRUE(f.sleeps.end());
  f.loop.runReady();
  // Destroyed while the approving poll is in flight; the answer then arrives with no account to
  // receive it.
  account.reset();
  poll.resolve(answerOf(200, approved("tok-2").dump()));
  f.loop.runReady();
  EXPECT_TRUE(signIn.done());
  EXPECT_TRUE(f.deviceStreamClosed());
  EXPECT_EQ(f.vault.token, std::nullopt);
  EXPECT_EQ(f.asked(kMeUrl), 0);
}

// The token of the sign-in is stored and sent, and appears in nothing the
// account shows or writes, however the sign-in ends.
TEST(AccountSignIn, TheTokenAppearsInNoStateOrMessage) {
  // A distinctive token, so any leak into a text can be found by substring.
  const std::string token = "tok-Secret-4711";
  // Five outcomes after approval: confirmed, refused, pending, unreachable, and a vault that
  // cannot save.
  const std::function<void(AccountFixture&)> afterApproval[] = {
      [](AccountFixture& f) { f.meAnswers(kNim); },
      [](AccountFixture& f) { f.meAnswers(401, {{"error", "Unauthorized"}}); },
      [](AccountFixture& f) { f.meAnswers(403, {{"error", kWaitingForAdmin}}); },
      [](AccountFixture& f) { f.meGetsNoAnswer(); },
      [](AccountFixture& f) { f.vault.setFailure = "the vault cannot be saved"; },
  };
  std::vector<std::string> written;
  for (const auto& then : afterApproval) {
    AccountFixture f(std::nullopt);
    // Failures that reach the unhandled-failure handler are collected as text, along with every
    // state and the stderr output.
    setUnhandledFailureHandler(
        [&written](std::exception_ptr failure) { written.push_back(errorText(failure)); });
    auto subscription = f.account.state().subscribe(
        [&written](const AccountState& state) { written.push_back(textOf(state)); });
    ::testing::internal::CaptureStderr();
    f.deviceStartAnswers(200, deviceStarted());
    f.deviceStream.status(404);
    f.polled(200, {{"status", "waiting"}});
    f.polled(200, approved(token));
    then(f);
    f.finish(f.account.signInWithDevice());
    written.push_back(::testing::internal::GetCapturedStderr());
    // When api/me was asked, the token must have gone out as the bearer header; this is the one
    // place it may appear.
    if (f.asked(kMeUrl) == 1) {
      const std::pair<std::string, std::string> bearer("Authorization", "Bearer " + token);
      EXPECT_THAT(f.service.requests().back().request.headers, Contains(bearer));
    }
  }
  // These two checks show the collection really holds failure text and the shown code, so the
  // final check is not passed by an empty list.
  EXPECT_THAT(written, Contains(HasSubstr("the vault cannot be saved")));
  EXPECT_THAT(written, Contains(HasSubstr("WXYZ-1234")));
  for (const std::string& text : written) EXPECT_THAT(text, Not(HasSubstr(token)));
}

}  // namespace
}  // namespace quillmark
