// The account's transitions: every state it can be in, met by every class of
// answer to api/me, through check() and, for failures, handed to handleError()
// by another part.
#include "tests/ui/service/account_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace quillmark {
namespace {

using nlohmann::json;
using testing::AccountFixture;
using testing::answerOf;
using testing::kBlockedByAdmin;
using testing::kCannotReach;
using testing::kMeUrl;
using testing::kNim;
using testing::kRevoked;
using testing::kWaitingForAdmin;

const AccountUser kNimOff{"7", "Nim", "discord", false};
const AccountUser kNimUnsaid{"7", "Nim", "discord", std::nullopt};

constexpr std::int64_t kPending = 180'000;
constexpr std::int64_t kUnreachable = 60'000;

// A state to start from: how to reach it, and the re-check it keeps.
struct From {
  const char* name;
  std::optional<std::string> token;
  std::function<void(AccountFixture&)> reach;
  AccountState state;
  std::optional<std::int64_t> recheckMs;
};

void waitsForApproval(AccountFixture& f) { f.meAnswers(403, {{"error", kWaitingForAdmin}}); }
void isBlocked(AccountFixture& f) { f.meAnswers(403, {{"error", kBlockedByAdmin}}); }
void getsNoAnswer(AccountFixture& f) { f.meGetsNoAnswer(); }

// Where Nim's account is checked first, then answered as given.
std::function<void(AccountFixture&)> activeThen(void (*answer)(AccountFixture&)) {
  return [answer](AccountFixture& f) {
    f.meAnswers(kNim);
    f.run(f.account.start());
    if (answer != nullptr) {
      answer(f);
      f.run(f.account.check());
    }
  };
}

const std::array<From, 7> kFrom = {{
    {"checking", "tok-1", [](AccountFixture&) {}, AccountState::checking(), std::nullopt},
    {"signed-out", std::nullopt, [](AccountFixture& f) { f.run(f.account.start()); },
     AccountState::signedOut(), std::nullopt},
    {"active", "tok-1", activeThen(nullptr), AccountState::active(kNim), std::nullopt},
    {"pending", "tok-1", activeThen(waitsForApproval),
     AccountState::pending(kNim, kWaitingForAdmin), kPending},
    {"blocked", "tok-1", activeThen(isBlocked), AccountState::blocked(kNim, kBlockedByAdmin),
     std::nullopt},
    {"unreachable", "tok-1", activeThen(getsNoAnswer),
     AccountState::unreachable(kNim, kCannotReach), kUnreachable},
    // A sign-in that shows its code and waits to poll, over a stored token.
    {"signing-in", "tok-1", [](AccountFixture& f) { f.signingIn().detach(); },
     testing::codeShown(), std::nullopt},
}};

struct Outcome {
  AccountState state;
  std::optional<std::int64_t> recheckMs;
};

struct Answer {
  const char* name;
  std::function<void(AccountFixture&)> script;
};

struct Row {
  std::vector<Answer> answers;  // each leads to the same outcomes
  std::array<Outcome, 7> from;  // in the order of kFrom
  // Answers that fail api/me are also handed to handleError as another part
  // would: what it completes with, or none for answers that are no failure.
  std::optional<bool> accountMatter = std::nullopt;
  bool revokes = false;  // the stored token is removed
  // Handed over directly, the error changes nothing, so the state's own
  // re-check keeps running; check() cancels it before it asks.
  bool keepsRecheck = false;
};

std::function<void(AccountFixture&)> reply(int status, json body) {
  return [status, body](AccountFixture& f) { f.meAnswers(status, body); };
}

std::array<Outcome, 7> allActiveWith(const AccountUser& user) {
  Outcome active{AccountState::active(user), std::nullopt};
  return {active, active, active, active, active, active, active};
}

const Outcome kStillSigningIn{testing::codeShown(), std::nullopt};

std::array<Outcome, 7> pendingWith(const std::string& message) {
  return {{{AccountState::pending(std::nullopt, message), kPending},
           {AccountState::signedOut(), std::nullopt},
           {AccountState::pending(kNim, message), kPending},
           {AccountState::pending(kNim, message), kPending},
           {AccountState::pending(kNim, message), kPending},
           {AccountState::pending(kNim, message), kPending},
           kStillSigningIn}};
}

std::array<Outcome, 7> blockedWith(const std::string& message) {
  return {{{AccountState::blocked(std::nullopt, message), std::nullopt},
           {AccountState::signedOut(), std::nullopt},
           {AccountState::blocked(kNim, message), std::nullopt},
           {AccountState::blocked(kNim, message), std::nullopt},
           {AccountState::blocked(kNim, message), std::nullopt},
           {AccountState::blocked(kNim, message), std::nullopt},
           kStillSigningIn}};
}

// Nothing changes, and check() has cancelled the state's re-check.
const std::array<Outcome, 7> kNothingChanges = {{
    {AccountState::checking(), std::nullopt},
    {AccountState::signedOut(), std::nullopt},
    {AccountState::active(kNim), std::nullopt},
    {AccountState::pending(kNim, kWaitingForAdmin), std::nullopt},
    {AccountState::blocked(kNim, kBlockedByAdmin), std::nullopt},
    {AccountState::unreachable(kNim, kCannotReach), std::nullopt},
    kStillSigningIn,
}};

// The service out of reach: the unreachable cycle, kept pending or blocked.
const std::array<Outcome, 7> kOutOfReach = {{
    {AccountState::unreachable(std::nullopt, kCannotReach), kUnreachable},
    {AccountState::unreachable(std::nullopt, kCannotReach), kUnreachable},
    {AccountState::unreachable(kNim, kCannotReach), kUnreachable},
    {AccountState::pending(kNim, kWaitingForAdmin), kPending},
    {AccountState::blocked(kNim, kBlockedByAdmin), std::nullopt},
    {AccountState::unreachable(kNim, kCannotReach), kUnreachable},
    {AccountState::unreachable(std::nullopt, kCannotReach), kUnreachable},
}};

const Row kRows[] = {
    {.answers = {{"200, Tester on", reply(200, testing::userJson(kNim))}},
     .from = allActiveWith(kNim)},
    {.answers = {{"200, Tester off", reply(200, testing::userJson(kNimOff))}},
     .from = allActiveWith(kNimOff)},
    {.answers = {{"200, Tester not said", reply(200, testing::userJson(kNimUnsaid))}},
     .from = allActiveWith(kNimUnsaid)},
    // An answer that is no user record says nothing of the account: the
    // service is out of reach for now.
    {.answers = {{"200 without a user record", reply(200, {{"id", "7"}})},
                 {"200, a record without id", reply(200, {{"name", "Nim"}, {"provider", "discord"}})},
                 {"200, an HTML page",
                  [](AccountFixture& f) {
                    f.service.answer("GET", kMeUrl, 200, "<html>Gateway login</html>");
                  }}},
     .from = kOutOfReach},
    {.answers = {{"401", reply(401, {{"error", "Unauthorized"}})}},
     .from = {{{AccountState::signedOut(kRevoked), std::nullopt},
               {AccountState::signedOut(), std::nullopt},
               {AccountState::signedOut(kRevoked), std::nullopt},
               {AccountState::signedOut(kRevoked), std::nullopt},
               {AccountState::signedOut(kRevoked), std::nullopt},
               {AccountState::signedOut(kRevoked), std::nullopt},
               kStillSigningIn}},  // the sign-in goes on
     .accountMatter = true,
     .revokes = true},
    {.answers = {{"403 waiting for approval", reply(403, {{"error", kWaitingForAdmin}})}},
     .from = pendingWith(kWaitingForAdmin),
     .accountMatter = true},
    {.answers = {{"403 with the account pending",
                  reply(403, {{"account", "pending"}, {"error", "Not approved yet"}})}},
     .from = pendingWith("Not approved yet"),
     .accountMatter = true},
    {.answers = {{"403 blocked", reply(403, {{"error", kBlockedByAdmin}})}},
     .from = blockedWith(kBlockedByAdmin),
     .accountMatter = true},
    {.answers = {{"403 without a body",
                  [](AccountFixture& f) {
                    f.service.answer("GET", kMeUrl, answerOf(403, "", {}, "Forbidden"));
                  }}},
     .from = blockedWith("403 Forbidden"),
     .accountMatter = true},
    {.answers = {{"429", reply(429, {{"error", "Too many requests"}})}},
     .from = kNothingChanges,
     .accountMatter = false,
     .keepsRecheck = true},
    {.answers = {{"500", reply(500, {{"error", "Internal error"}})},
                 {"503 without a body", reply(503, nullptr)},
                 {"no answer", getsNoAnswer}},
     .from = kOutOfReach,
     .accountMatter = false},
};

// The account after the step, and when it checks next. At most one re-check
// is ever pending.
void expectOutcome(AccountFixture& f, const AccountState& state,
                   std::optional<std::int64_t> recheckMs) {
  EXPECT_EQ(f.now(), state);
  EXPECT_LE(f.loop.pendingTimers(), 1u);
  EXPECT_EQ(f.nextCheckIn(), recheckMs);
}

TEST(AccountTransitions, EveryStateMeetsEveryClassOfAnswer) {
  for (const Row& row : kRows) {
    for (const Answer& answer : row.answers) {
      for (std::size_t i = 0; i < kFrom.size(); ++i) {
        const From& from = kFrom[i];
        const Outcome& expected = row.from[i];
        SCOPED_TRACE(std::string(from.name) + ", then " + answer.name);
        const std::optional<std::string> tokenAfter = row.revokes ? std::nullopt : from.token;
        {
          SCOPED_TRACE("through check");
          AccountFixture f(from.token);
          from.reach(f);
          ASSERT_EQ(f.now(), from.state);
          answer.script(f);
          f.run(f.account.check());
          EXPECT_EQ(f.vault.token, tokenAfter);
          expectOutcome(f, expected.state, expected.recheckMs);
        }
        if (!row.accountMatter) continue;
        {
          SCOPED_TRACE("handed to handleError");
          AccountFixture f(from.token);
          from.reach(f);
          answer.script(f);
          std::exception_ptr error = f.failureOfMe();
          EXPECT_EQ(f.run(f.account.handleError(error)), *row.accountMatter);
          EXPECT_EQ(f.vault.token, tokenAfter);
          expectOutcome(f, expected.state, row.keepsRecheck ? from.recheckMs : expected.recheckMs);
        }
      }
    }
  }
}

}  // namespace
}  // namespace quillmark
