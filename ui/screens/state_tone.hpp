// The tone class (a theme class named after an item quality) of an addon
// updater state, as the screens colour its status line.
#pragma once

#include <string_view>

namespace quillmark {

// "up-to-date" q-uncommon, "waiting-for-game" q-gold, "error" q-error,
// "developer" q-epic; any other state (unknown, checking, updating) muted.
std::string_view stateTone(std::string_view state);

}  // namespace quillmark
