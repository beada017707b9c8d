// What may hold a downloaded app update back from installing, as the core
// tells it: the first reason that applies, asked fresh at each install.
#pragma once

#include "ui/async/task.hpp"
#include "ui/ports/window_ports.hpp"
#include "ui/shell/app_update_status.hpp"

#include <functional>
#include <optional>

namespace quillmark {

// The core's state at the moment of asking.
struct InstallQuiet {
  bool queueQuiet = true;  // the upload queue has nothing running, settling or due
  bool addonBusy = false;  // the primary folder's addon updater is checking or updating
  bool signingIn = false;  // the account is signing in
  bool folderChosen = false;
};

// `upload`, `addon`, `sign-in`, then `window` when the window is visible with
// no game folder chosen; the window is asked only when nothing else holds.
Task<std::optional<InstallHold>> appInstallHold(InstallQuiet quiet,
                                                std::function<Task<bool>()> windowVisible);

// Whether the window shows: false without a window port, true when asking fails,
// since a window that may be open must not be yanked away by an install.
Task<bool> windowVisible(WindowVisibility* window);

}  // namespace quillmark
