// PageSession: the interface of one page load of the window "main". It makes
// the root service over the host's ports and starts it once the page says its
// script runs (so a window that shows proves the inline script ran under its
// hash); it carries the page's events (the network back, the page shown) and
// its title bar's buttons to the interface, and writes the failures that
// nobody awaited into the page's console.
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
#include <string>
#include <vector>

namespace quillmark {

class PageSession {
 public:
  PageSession(Application& application, MainWindow& window, std::shared_ptr<TokenVault> tokens);
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;

  // The page is gone: the core stops, the tray icon goes and the page's
  // listeners are let go. Work the session started may still resume into it,
  // so it must be kept, not destroyed.
  void retire();

 private:
  MainWindow& window_;
  HostWindow windowPort_;
  HostNotificationArea trayPort_;
  HostProcessControl process_;
  HostCommandLine commandLine_;
  Tray tray_;
  HostFolderChooser folders_;
  PageEvents page_;
  RecorderService service_;
  TitleBarActions titleBarActions_;
  bool retired_ = false;
  PageScreens screens_;
};

}  // namespace quillmark
