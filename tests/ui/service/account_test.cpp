/*
 * Tests the account service against a scripted api/me endpoint on a fake event loop with its own
 * clock. start reads the token from the vault and checks; check sets the state from the answer;
 * handleError sorts failures; re-checks are timers on the loop, three minutes while pending and
 * one minute while unreachable. Each test builds its own AccountFixture and scripts answers in the
 * order they will be served. It runs tasks with f.run, then inspects f.now(), the vault, the
 * recorded requests and the pending timers.
 */
#include "ui/service/account.hpp"

#include "tests/support/failure_of.hpp"
#include "tests/ui/service/account_fixture.hpp"
#include "ui/async/cancel.hpp"
#include "ui/async/error_text.hpp"
#include "ui/service/errors.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace quillmark {
namespace {

using testing::AccountFixture;
using testing::answerOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::kBlockedByAdmin;
using testing::kCannotReach;
using testing::kMeUrl;
using testing::kNim;
using testing::kRevoked;
using testing::kWaitingForAdmin;
using ::testing::Not;
using testing::ScriptedFetch;

// Serves the next api/me request with `status` and `body`, or without an
// answer when `status` is 0, noting when it came.
void meAt(AccountFixture& f, std::vector<std::int64_t>& times, int status, std::string body = "") {
  // The lambda holds f and times by reference, so both must outlive every loop run that can reach
  // this handler.
  f.service.handle("GET", kMeUrl, [&f, &times, status, body](const ScriptedFetch::Request&) {
    // Times come from the loop's clock, so the check made by start records 0 and each re-check
    // records the delays summed so far.
    times.push_back(f.loop.monotonicMs());
    if (status == 0) {
      // Status 0 becomes a rejected task with a connection error, which the account treats as the
      // service being out of reach.
      return failedTask<FetchAnswer>(
          std::make_exception_ptr(std::runtime_error("Could not connect to server")));
    }
    return readyTask(answerOf(status, body));
  });
}

// Returns the text of the failure raised while running the task; used where a test expects start,
// check or signOut to fail.
std::string failureText(AccountFixture& f, Task<void> task) {
  return testing::failureOf([&] { f.run(std::move(task)); });
}

const std::string kWaitingBody = R"({"error":"Waiting for approval by the admin"})";
const std::string kNimBody = testing::userJson(kNim).dump();

TEST(Account, StartWithoutATokenIsSignedOutAndAsksNothing) {
  AccountFixture f(std::nullopt);
  f.run(f.account.start());
  EXPECT_EQ(f.now(), AccountState::signedOut());
  EXPECT_TRUE(f.service.requests().empty());
}

// The first account ends signed out with the kRevoked message; a new account over the same emptied
// vault is signed out with no message.
TEST(Account, ARevokedTokenIsRemovedAndTheNextStartIsPlainlySignedOut) {
  AccountFixture f;
  f.meAnswers(401, {{"error", "Unauthorized"}});
  f.run(f.account.start());
  EXPECT_EQ(f.now(), AccountState::signedOut(kRevoked));
  EXPECT_EQ(f.vault.token, std::nullopt);
  EXPECT_EQ(f.vault.saves, 1);

  std::unique_ptr<Account> again = f.anotherAccount();
  f.run(again->start());
  EXPECT_EQ(again->state().value(), AccountState::signedOut());
  // Only the first account's check was sent; without a token the second start asks nothing.
  EXPECT_EQ(f.service.requests().size(), 1u);
}

TEST(Account, APendingAccountIsCheckedEveryThreeMinutesUntilLetIn) {
  AccountFixture f;
  std::vector<std::int64_t> checks;
  meAt(f, checks, 403, kWaitingBody);
  meAt(f, checks, 403, kWaitingBody);
  // Trace: 403 at 0 and at 180000, no answer at 360000 keeps the three-minute cycle, 403 at
  // 540000, then 200 at 720000 makes it active and no timer follows.
  meAt(f, checks, 0);  // no answer: still waiting, on the same cycle
  meAt(f, checks, 403, kWaitingBody);
  meAt(f, checks, 200, kNimBody);
  f.run(f.account.start());
  EXPECT_EQ(f.now(), AccountState::pending(std::nullopt, kWaitingForAdmin));
  EXPECT_FALSE(f.account.canUpload());

  ASSERT_TRUE(f.loop.runUntilIdle());
  EXPECT_THAT(checks, ElementsAre(0, 180'000, 360'000, 540'000, 720'000));
  EXPECT_EQ(f.now(), AccountState::active(kNim));
}

TEST(Account, AnUnreachableAccountIsCheckedEveryMinuteAndMayUploadMeanwhile) {
  AccountFixture f;
  std::vector<std::int64_t> checks;
  meAt(f, checks, 0);
  meAt(f, checks, 502);
  meAt(f, checks, 200, kNimBody);
  f.run(f.account.start());
  EXPECT_EQ(f.now(), AccountState::unreachable(std::nullopt, kCannotReach));
  // Unlike pending, unreachable still allows uploads.
  EXPECT_TRUE(f.account.canUpload());

  ASSERT_TRUE(f.loop.runUntilIdle());
  // No answer at 0, 502 at 60000 is still unreachable, and 200 at 120000 ends the one-minute
  // cycle.
  EXPECT_THAT(checks, ElementsAre(0, 60'000, 120'000));
  EXPECT_EQ(f.now(), AccountState::active(kNim));
}

TEST(Account, ANetworkFailureWhileSignedOutIsCheckedWithoutAToken) {
  AccountFixture f(std::nullopt);
  f.run(f.account.start());
  f.meGetsNoAnswer();
  // A network failure is no account matter, so handleError completes with false, yet it still
  // moves to unreachable and schedules a re-check even without a token.
  EXPECT_FALSE(f.run(f.account.handleError(f.failureOfMe())));
  EXPECT_EQ(f.now(), AccountState::unreachable(std::nullopt, kCannotReach));

  f.meAnswers(401, {{"error", "Unauthorized"}});
  ASSERT_TRUE(f.loop.runUntilIdle());
  // The re-check fired once at 60000; the 401 to a token-less request gives plain signed-out, and
  // no further timer runs.
  EXPECT_EQ(f.loop.monotonicMs(), 60'000);
  for (const auto& [name, value] : f.service.requests().back().request.headers) {
    EXPECT_NE(name, "Authorization");
  }
  EXPECT_EQ(f.now(), AccountState::signedOut());
}

TEST(Account, AFreshFailureReplacesThePendingRecheck) {
  AccountFixture f;
  f.meGetsNoAnswer();
  f.run(f.account.start());
  // The first failure scheduled a re-check at 60000; 30000 later a second failure replaces it.
  f.loop.advance(30'000);
  f.meGetsNoAnswer();
  EXPECT_FALSE(f.run(f.account.handleError(f.failureOfMe())));
  EXPECT_EQ(f.loop.pendingTimers(), 1u);
  // One timer, due a full 60000 after the second failure rather than the 30000 left on the first.
  EXPECT_EQ(f.nextCheckIn(), 60'000);  // from the second failure, not the first
}

TEST(Account, TheUserIsKeptAcrossStatesUntilA401) {
  AccountFixture f;
  f.meAnswers(kNim);
  f.run(f.account.start());
  f.meAnswers(503, nullptr);
  f.run(f.account.check());
  EXPECT_EQ(f.now(), AccountState::unreachable(kNim, kCannotReach));
  f.meAnswers(403, {{"error", kWaitingForAdmin}});
  f.run(f.account.check());
  EXPECT_EQ(f.now(), AccountState::pending(kNim, kWaitingForAdmin));

  f.meAnswers(401, {{"error", "Unauthorized"}});
  f.run(f.account.check());
  f.meGetsNoAnswer();
  f.run(f.account.handleError(f.failureOfMe()));
  // The 401 dropped the user, so the later network failure shows unreachable without one.
  EXPECT_EQ(f.now(), AccountState::unreachable(std::nullopt, kCannotReach));
}

TEST(Account, SigningOutRemovesTheTokenForgetsTheUserAndStopsTheRecheck) {
  AccountFixture f;
  f.meAnswers(kNim);
  f.run(f.account.start());
  f.meAnswers(403, {{"error", kWaitingForAdmin}});
  f.run(f.account.check());

  f.run(f.account.signOut());
  EXPECT_EQ(f.now(), AccountState::signedOut());
  EXPECT_EQ(f.vault.token, std::nullopt);
  // The pending state's three-minute re-check is cancelled by signOut.
  EXPECT_EQ(f.nextCheckIn(), std::nullopt);

  f.meGetsNoAnswer();
  f.run(f.account.handleError(f.failureOfMe()));
  // After sign-out a network failure handed in still yields unreachable without a user.
  EXPECT_EQ(f.now(), AccountState::unreachable(std::nullopt, kCannotReach));
}

TEST(Account, DisposingOrGoingStopsTheRecheck) {
  {
    AccountFixture f;
    f.meGetsNoAnswer();
    f.run(f.account.start());
    // dispose cancels the re-check scheduled by the unanswered start.
    f.account.dispose();
    EXPECT_EQ(f.loop.pendingTimers(), 0u);
  }
  AccountFixture f;
  std::unique_ptr<Account> account = f.anotherAccount();
  f.meGetsNoAnswer();
  f.run(account->start());
  EXPECT_EQ(f.loop.pendingTimers(), 1u);
  // Destroying the account cancels its timer as dispose does.
  account.reset();
  EXPECT_EQ(f.loop.pendingTimers(), 0u);
}

// The core's stop disposes of the account while a check may still wait for
// its answer. Whatever that answer, a stopped account asks nothing more, and
// nothing may upload through it.
TEST(Account, ADisposedAccountTakesNoLateAnswerAndAsksNothingMore) {
  const struct {
    const char* name;
    int before;  // how api/me answered before the stop
    int late;    // the late answer; 0 for none
  } cases[] = {
      {"active, then waiting for approval", 200, 403},
      {"active, then no answer", 200, 0},
      {"active, then a broken service", 200, 503},
      {"waiting for approval, then no answer", 403, 0},
      {"unreachable, then waiting for approval", 0, 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AccountFixture f;
    std::vector<std::int64_t> checks;
    // With before 0 the body is ignored and the start's check gets no answer.
    meAt(f, checks, c.before, c.before == 200 ? kNimBody : kWaitingBody);
    f.run(f.account.start());
    // The state before the stop; the late answer must leave it unchanged.
    const AccountState stopped = f.now();
    Deferred<FetchAnswer> late;
    f.service.handle("GET", kMeUrl, [late](const ScriptedFetch::Request&) { return late.task(); });
    Task<void> checking = f.account.check();
    // Lets the check send its request and wait on the deferred answer, so dispose happens while it
    // is in flight.
    f.loop.runReady();

    f.account.dispose();
    EXPECT_FALSE(f.account.canUpload());
    if (c.late == 0) {
      late.reject(std::make_exception_ptr(std::runtime_error("Could not connect to server")));
    } else {
      late.resolve(answerOf(c.late, kWaitingBody));
    }
    f.run(checking);
    // A check after dispose must send nothing.
    f.run(f.account.check());
    // An hour is past both re-check delays, so any surviving timer would have fired here.
    f.loop.advance(3'600'000);

    EXPECT_EQ(f.loop.pendingTimers(), 0u);
    EXPECT_EQ(f.service.requests().size(), 2u) << "the start's check and the one in flight";
    EXPECT_EQ(f.now(), stopped);
    EXPECT_FALSE(f.account.canUpload());
  }
}

TEST(Account, TheVaultsFailuresAreTheAccountsOwn) {
  for (bool atOpen : {true, false}) {
    AccountFixture f;
    (atOpen ? f.vault.openFailure : f.vault.getFailure) = "the vault snapshot is damaged";
    EXPECT_EQ(failureText(f, f.account.start()), "the vault snapshot is damaged");
    // A vault failure propagates out of start and leaves the state at checking, without any
    // request.
    EXPECT_EQ(f.now(), AccountState::checking()) << atOpen;
    EXPECT_TRUE(f.service.requests().empty()) << atOpen;
  }

  AccountFixture f;
  f.meAnswers(403, {{"error", kWaitingForAdmin}});
  f.run(f.account.start());
  f.vault.setFailure = "cannot write token.hold: No space left on device";
  EXPECT_EQ(failureText(f, f.account.signOut()),
            "cannot write token.hold: No space left on device");
  // The failed write leaves the token and the pending state, yet the re-check is cancelled.
  EXPECT_EQ(f.now(), AccountState::pending(std::nullopt, kWaitingForAdmin));
  EXPECT_EQ(f.nextCheckIn(), std::nullopt);  // cancelled all the same

  // A revoked token that cannot be removed: the state waits for a vault that works.
  f.meAnswers(401, {{"error", "Unauthorized"}});
  // The 401 asks to remove the token; the write fails, so check fails, the state stays pending and
  // the token remains.
  EXPECT_EQ(failureText(f, f.account.check()), "cannot write token.hold: No space left on device");
  EXPECT_EQ(f.now(), AccountState::pending(std::nullopt, kWaitingForAdmin));
  EXPECT_EQ(f.vault.token, "tok-1");
}

TEST(Account, FailuresOfOtherKindsAreNoAccountMatter) {
  AccountFixture f;
  f.meAnswers(403, {{"error", kWaitingForAdmin}});
  f.run(f.account.start());
  // A plain runtime error, a cancellation, a 409 ApiError and a null exception_ptr are none of
  // them network or sign-in failures.
  for (std::exception_ptr error :
       {std::make_exception_ptr(std::runtime_error("disk full")),
        std::make_exception_ptr(CancelledError()),
        std::make_exception_ptr(ApiError(409, "Tester is off")), std::exception_ptr()}) {
    EXPECT_FALSE(f.run(f.account.handleError(error)));
    EXPECT_EQ(f.now(), AccountState::pending(std::nullopt, kWaitingForAdmin));
  }
  // The pending re-check scheduled by start is left as it was.
  EXPECT_EQ(f.nextCheckIn(), 180'000);
}

TEST(Account, OverlappingChecksEachSetTheStateAsTheirAnswerComes) {
  AccountFixture f;
  Deferred<FetchAnswer> firstAnswer;
  f.service.handle("GET", kMeUrl,
                   [firstAnswer](const ScriptedFetch::Request&) { return firstAnswer.task(); });
  f.meGetsNoAnswer();
  Task<void> first = f.account.check();
  Task<void> second = f.account.check();
  // The second check gets no answer while the first still waits on its deferred answer.
  f.run(second);
  EXPECT_EQ(f.now(), AccountState::unreachable(std::nullopt, kCannotReach));
  firstAnswer.resolve(answerOf(200, kNimBody));
  f.run(first);
  // Each check sets the state when its own answer arrives, so the later answer wins even though
  // its check started first.
  EXPECT_EQ(f.now(), AccountState::active(kNim));
}

TEST(Account, EveryCheckSetsTheStateAgainEvenWhenItIsEqual) {
  AccountFixture f;
  std::vector<AccountState> heard;
  auto subscription =
      f.account.state().subscribe([&heard](const AccountState& state) { heard.push_back(state); });
  f.meAnswers(kNim);
  f.meAnswers(kNim);
  f.run(f.account.start());
  f.run(f.account.check());
  // The second check sets an equal state, and subscribers hear it again.
  EXPECT_THAT(heard, ElementsAre(AccountState::checking(), AccountState::active(kNim),
                                 AccountState::active(kNim)));
}

TEST(Account, OnlyActiveAndUnreachableMayUpload) {
  const struct {
    const char* state;
    std::function<void(AccountFixture&)> reach;
    bool mayUpload;
  } cases[] = {
      {"checking", [](AccountFixture&) {}, false},
      {"signed-out", [](AccountFixture& f) { f.vault.token.reset(); }, false},
      {"active", [](AccountFixture& f) { f.meAnswers(kNim); }, true},
      {"pending",
       [](AccountFixture& f) {
         f.meAnswers(403, {{"error", kWaitingForAdmin}});
       },
       false},
      {"blocked",
       [](AccountFixture& f) {
         f.meAnswers(403, {{"error", kBlockedByAdmin}});
       },
       false},
      {"unreachable", [](AccountFixture& f) { f.meGetsNoAnswer(); }, true},
  };
  for (const auto& c : cases) {
    AccountFixture f;
    c.reach(f);
    // Checking is the state before start, so that case does not run start.
    if (std::string(c.state) != "checking") f.run(f.account.start());
    EXPECT_EQ(f.account.canUpload(), c.mayUpload) << c.state;
  }
}

// Every way the account can fail or report a failure, with a known token in
// the vault: the token is sent, and appears in nothing the account says.
TEST(Account, TheTokenAppearsInNoMessage) {
  // Every text the account can emit is collected: unhandled failures, state messages, thrown
  // failure texts and stderr.
  const std::string token = "tok-Secret-4711";
  std::vector<std::string> written;
  AccountFixture f(token);
  setUnhandledFailureHandler(
      [&written](std::exception_ptr failure) { written.push_back(errorText(failure)); });
  auto subscription = f.account.state().subscribe([&written](const AccountState& state) {
    if (state.message) written.push_back(*state.message);
  });
  ::testing::internal::CaptureStderr();

  // 0 gives no answer; the other statuses carry an error body of "refused".
  for (int status : {0, 500, 429, 404, 403}) {
    if (status == 0) {
      f.meGetsNoAnswer();
    } else {
      f.meAnswers(status, {{"error", "refused"}});
    }
    f.run(f.account.check());
  }
  f.meAnswers(403, {{"account", "blocked"}});
  f.run(f.account.check());
  f.vault.setFailure = "the vault cannot be saved";
  f.meAnswers(401, {{"error", "Unauthorized"}});
  // The 401 asks the failing vault to remove the token; detached, the failure reaches the handler
  // set above.
  f.account.check().detach();  // its failure goes to the page-wide listener
  f.loop.runUntilIdle();
  written.push_back(failureText(f, f.account.signOut()));
  f.vault.setFailure.reset();
  // With the vault working again, the 401 removes the token and the state carries kRevoked.
  f.meAnswers(401, {{"error", "Unauthorized"}});
  f.run(f.account.check());

  // A separate account whose vault read fails at start.
  AccountFixture broken(token);
  broken.vault.getFailure = "the vault cannot be read";
  written.push_back(failureText(broken, broken.account.start()));
  written.push_back(::testing::internal::GetCapturedStderr());

  ASSERT_FALSE(f.service.requests().empty());
  // The token was sent as a bearer header on the first request.
  EXPECT_THAT(
      f.service.requests().front().request.headers,
      ::testing::Contains(std::pair<std::string, std::string>("Authorization", "Bearer " + token)));
  EXPECT_THAT(written, ::testing::Contains(HasSubstr("the vault cannot be saved")));
  EXPECT_THAT(written, ::testing::Contains(kRevoked));
  // The token's text must appear in none of the collected texts.
  for (const std::string& text : written) EXPECT_THAT(text, Not(HasSubstr(token)));
}

}  // namespace
}  // namespace quillmark
