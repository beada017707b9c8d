/*
 * Tests the three setup-step rules with tables of cases. reachedStep derives the furthest step
 * from whether a folder is set, whether it is being changed, and the account state. stepToShow
 * moves the displayed step toward the reached one, except from the Game step, and falls back when
 * the reached step is earlier. stepGem labels every step in kSetupSteps relative to the shown and
 * reached steps.
 */
#include "ui/screens/setup_steps.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quillmark {
namespace {

TEST(SetupSteps, TheReachedStepFollowsTheFolderAndTheAccount) {
  // A waiting message alone moves a signing-in account to Approval; letIn is never set on this
  // copy.
  AccountState waiting = AccountState::signingIn("ABCD", "https://q.example/device");
  waiting.waiting = "An administrator approves new accounts.";
  AccountState letIn = AccountState::signingIn("ABCD", "https://q.example/device");
  letIn.letIn = true;
  // Setting letIn to false keeps the SignIn step, so only a true letIn or a waiting message moves
  // past it.
  AccountState notLetIn = AccountState::signingIn("ABCD", "https://q.example/device");
  notLetIn.letIn = false;
  struct Case {
    const char* what;
    bool hasFolder;
    bool changing;
    AccountState account;
    SetupStep expected;
  };
  const AccountState active = AccountState::active({"7", "Nim", "discord", true});
  // The folder is checked before the account: with no folder, or while the folder changes, the
  // step is Game even for an active account. Blocked and unreachable accounts count as Done, like
  // active ones.
  const std::vector<Case> cases = {
      {"no folder", false, false, active, SetupStep::Game},
      {"a folder change", true, true, active, SetupStep::Game},
      {"signed out", true, false, AccountState::signedOut(), SetupStep::SignIn},
      {"checking", true, false, AccountState::checking(), SetupStep::SignIn},
      {"signing in", true, false, AccountState::signingIn(), SetupStep::SignIn},
      {"signing in, let in flag off", true, false, notLetIn, SetupStep::SignIn},
      {"signing in, waiting", true, false, waiting, SetupStep::Approval},
      {"signing in, let in", true, false, letIn, SetupStep::Approval},
      {"pending", true, false, AccountState::pending(std::nullopt, "wait"), SetupStep::Approval},
      {"active", true, false, active, SetupStep::Done},
      {"blocked", true, false, AccountState::blocked(std::nullopt, "no"), SetupStep::Done},
      {"unreachable", true, false, AccountState::unreachable(std::nullopt, "down"), SetupStep::Done},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reachedStep(c.hasFolder, c.changing, c.account), c.expected) << c.what;
  }
}

// The shown step over a run of reached steps, as a user lives through them.
TEST(SetupSteps, TheShownStepMovesOnByItselfExceptFromTheGameStepAndAlwaysFallsBack) {
  using S = SetupStep;
  struct Case {
    const char* what;
    S shown;
    std::vector<S> reached;
    std::vector<S> expected;
  };
  const std::vector<Case> cases = {
      {"sign-in, approval, done", S::SignIn, {S::Approval, S::Done}, {S::Approval, S::Done}},
      {"the game step waits for Next", S::Game, {S::SignIn, S::Done}, {S::Game, S::Game}},
      {"signing out falls back", S::Done, {S::SignIn, S::Approval}, {S::SignIn, S::Approval}},
      {"a folder change falls back to the game and stays", S::Done, {S::Game, S::Done}, {S::Game, S::Game}},
      {"from sign-in straight to done", S::SignIn, {S::Done}, {S::Done}},
  };
  for (const Case& c : cases) {
    S shown = c.shown;
    std::vector<S> seen;
    // Each result is fed back as the next shown step, so a case replays a whole run of updates.
    for (S reached : c.reached) seen.push_back(shown = stepToShow(shown, reached));
    EXPECT_EQ(seen, c.expected) << c.what;
  }
}

TEST(SetupSteps, StepsBetweenTheShownAndTheReachedOneShowAsDone) {
  using S = SetupStep;
  std::vector<std::string_view> gems;
  // The order of kSetupSteps is Game, SignIn, Approval, Done. With Game shown and Done reached,
  // the two steps in between are "done", while the reached step itself is still "later".
  for (S step : kSetupSteps) gems.push_back(stepGem(step, S::Game, S::Done));
  EXPECT_EQ(gems, (std::vector<std::string_view>{"current", "done", "done", "later"}));
  gems.clear();
  for (S step : kSetupSteps) gems.push_back(stepGem(step, S::Approval, S::Approval));
  EXPECT_EQ(gems, (std::vector<std::string_view>{"done", "done", "current", "later"}));
}

}  // namespace
}  // namespace quillmark
