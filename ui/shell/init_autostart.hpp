// initAutostart: the first-run autostart step of the core's start. The first
// start that gets through it registers the program to start with the computer,
// unless it already is, and marks that in the settings key
// `autostartInitialised`; from then on only the user's toggle changes the
// entry. Any failure ends the step silently, without the mark, so the next
// start tries again. It never fails.
//
// It takes the autostart and settings-store ports (`isEnabled`, `enable`;
// `get`, `set` with JSON values) as they are handed to the core.
#pragma once

#include "ui/core/task.hpp"

#include <nlohmann/json.hpp>

namespace quillmark {

template <class AutostartPort, class SettingsPort>
Task<void> initAutostart(AutostartPort& autostart, SettingsPort& store) {
  try {
    auto marker = co_await store.get("autostartInitialised");
    if (marker && *marker == nlohmann::json(true)) co_return;
    if (!co_await autostart.isEnabled()) co_await autostart.enable();
    co_await store.set("autostartInitialised", nlohmann::json(true));
  } catch (...) {
    // Tried again at the next start.
  }
}

}  // namespace quillmark
