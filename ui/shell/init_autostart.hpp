// initAutostart: the first-run autostart step of the core's start. The first
// start that gets through it registers the program to start with the computer,
// unless it already is, and marks that in the settings key
// `autostartInitialised`; from then on only the user's toggle changes the
// entry. Any failure ends the step silently, without the mark, so the next
// start tries again. It never fails. Loop thread only; the ports must outlive
// it.
#pragma once

#include "ui/ports/autostart.hpp"
#include "ui/ports/settings_store.hpp"

namespace quillmark {

Task<void> initAutostart(Autostart& autostart, SettingsStore& store);

}  // namespace quillmark
