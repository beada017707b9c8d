// The core's ports onto this host's services, made once for the process: the
// file port, HTTP, the opener, the settings store, the game probe over the
// process runner, autostart, the platform, the device name, the app's updates
// and the window's visibility. The service root is the interface's own build
// setting, which the root service puts in.
//
// `tokens` is the process's one vault port (the vault opens once per process).
// The app updates port is over the interface's tray and process control; the
// window, the tray and the process control must outlive the record. Main
// thread only.
#pragma once

#include "platform/linux/application.hpp"
#include "ui/core/recorder_deps.hpp"
#include "ui/ports/app_window.hpp"
#include "ui/ports/process_control.hpp"
#include "ui/service/token_vault.hpp"
#include "ui/shell/tray.hpp"

#include <memory>

namespace quillmark {

// Throws std::logic_error when a service the ports need is not registered.
RecorderDeps hostRecorderDeps(Application& application, std::shared_ptr<TokenVault> tokens,
                              AppWindow& window, Tray& tray, ProcessControl& process);

}  // namespace quillmark
