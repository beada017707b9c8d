/*
 * Gives each set-up step its title and step-list label, works out the step the user has reached
 * from the folder and account values, and then derives the shown step and each list entry's class
 * from the shown and reached steps.
 */
#include "ui/screens/setup_steps.hpp"

namespace quillmark {

std::string_view stepTitle(SetupStep step) {
  switch (step) {
    case SetupStep::Game: return "Find your game";
    case SetupStep::SignIn: return "Sign in with Discord";
    case SetupStep::Approval: return "Waiting for approval";
    case SetupStep::Done: break;
  }
  return "Ready to play";
}

std::string_view stepLabel(SetupStep step) {
  switch (step) {
    case SetupStep::Game: return "Game";
    case SetupStep::SignIn: return "Sign in";
    case SetupStep::Approval: return "Approval";
    case SetupStep::Done: break;
  }
  return "Play";
}

SetupStep reachedStep(bool hasFolder, bool changingFolder, const AccountState& account) {
  if (!hasFolder || changingFolder) return SetupStep::Game;
  switch (account.state) {
    case AccountStatus::signedOut:
    case AccountStatus::checking: return SetupStep::SignIn;
    case AccountStatus::signingIn:
      // A signing-in account moves on to approval once a waiting message is present or letIn
      // compares equal to true; otherwise it stays on sign-in.
      return account.waiting || account.letIn == true ? SetupStep::Approval : SetupStep::SignIn;
    case AccountStatus::pending: return SetupStep::Approval;
    case AccountStatus::active:
    case AccountStatus::blocked:
    case AccountStatus::unreachable: break;
  }
  return SetupStep::Done;
}

SetupStep stepToShow(SetupStep shown, SetupStep reached) {
  // Examples: shown SignIn, reached Approval gives Approval; shown Game, reached Done gives Game
  // until the user moves on; shown Approval, reached Game gives Game.
  if (reached <= shown) return reached;
  return shown == SetupStep::Game ? SetupStep::Game : reached;
}

std::string_view stepGem(SetupStep step, SetupStep shown, SetupStep reached) {
  if (step == shown) return "current";
  return step < reached ? "done" : "later";
}

}  // namespace quillmark
