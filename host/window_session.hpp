// WindowSession: the interface of the window "main" for the life of the
// process. It makes the root service over the host's ports and starts it once
// the first page says its script runs (so a window that shows proves the
// inline script ran under its hash). A later page of the window (the page
// loaded again after its web process died) attaches to what runs: its "ready"
// paints the current screens, where the user was, and nothing starts twice. It
// carries the pages' events (the network back, the page shown) and their title
// bar's buttons to the interface, and writes the failures that nobody awaited
// into the page's console.
// Main thread only; the application, the window and the vault port must
// outlive the session.
#pragma once

#include "host/host_command_line.hpp"
#include "host/host_folder_chooser.hpp"
#include "host/host_notification_area.hpp"
#include "host/host_process_control.hpp"
#include "host/host_window.hpp"
#include "platform/linux/application.hpp"
#include "ui/core/recorder_service.hpp"
#include "ui/ports/page_events.hpp"
#include "ui/screens/page_screens.hpp"
#include "ui/screens/title_bar.hpp"
#include "ui/service/token_vault.hpp"
#include "ui/shell/tray.hpp"

#include <memory>

namespace quillmark {

class WindowSession {
 public:
  WindowSession(Application& application, MainWindow& window, std::shared_ptr<TokenVault> tokens);
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // The program ends: the core stops for good.
  void end();

 private:
  HostWindow windowPort_;
  HostNotificationArea trayPort_;
  HostProcessControl process_;
  HostCommandLine commandLine_;
  Tray tray_;
  HostFolderChooser folders_;
  PageEvents page_;
  RecorderService service_;
  TitleBarActions titleBarActions_;
  PageScreens screens_;
};

}  // namespace quillmark
