// The four steps of the set-up flow and the rules that move between them: the
// step the user has reached follows from the root service's values alone; the
// step shown may stay behind it until the user moves on. Pure.
#pragma once

#include "ui/service/account_state.hpp"

#include <optional>
#include <string_view>

namespace quillmark {

// In their order; steps compare by position.
enum class SetupStep { Game, SignIn, Approval, Done };

inline constexpr SetupStep kSetupSteps[] = {SetupStep::Game, SetupStep::SignIn, SetupStep::Approval,
                                            SetupStep::Done};

// "Find your game", "Sign in with Discord", "Waiting for approval", "Ready to play".
std::string_view stepTitle(SetupStep step);
// "Game", "Sign in", "Approval", "Play": the step list's labels.
std::string_view stepLabel(SetupStep step);

// Game while no primary folder is set or a folder change runs; then by the
// account: sign-in while signed out or checking, or signing in without the
// approval wait; approval while pending or signing in with a waiting message
// or let in; else done.
SetupStep reachedStep(bool hasFolder, bool changingFolder, const AccountState& account);

// The step to show once the reached step has become `reached`: it, when it
// lies at or before the shown step; beyond it, a shown game step stays and
// any other gives way. The flow thus moves forward by itself, except from
// the game step, and always falls back by itself.
SetupStep stepToShow(SetupStep shown, SetupStep reached);

// The step list's class of `step`: "current" when shown, else "done" before
// the reached step, else "later".
std::string_view stepGem(SetupStep step, SetupStep shown, SetupStep reached);

}  // namespace quillmark
