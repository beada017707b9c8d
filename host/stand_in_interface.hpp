// StandInInterface: the interface the program runs until its real one exists.
// When the page runtime reports that it runs, it starts as the real one will
// (close to the tray, the tray icon, then the window shown unless started
// minimized) and renders the title bar over a status line. One per page load;
// it lives as long as that page.
#pragma once

#include "host/host_command_line.hpp"
#include "host/host_notification_area.hpp"
#include "host/host_process_control.hpp"
#include "host/host_window.hpp"
#include "platform/linux/application.hpp"
#include "ui/screens/screen.hpp"
#include "ui/screens/title_bar.hpp"
#include "ui/shell/tray.hpp"

#include <string>

namespace quillmark {

class StandInInterface final : public TrayOwner, private Component {
 public:
  StandInInterface(Application& application, MainWindow& window);
  StandInInterface(const StandInInterface&) = delete;
  StandInInterface& operator=(const StandInInterface&) = delete;
  ~StandInInterface() override;

  void checkNow() override;

 private:
  void onPageMessage(const std::string& text);
  Task<void> start();
  Node render(RenderContext& context) override;
  void show(std::string status);

  MainWindow& window_;
  HostWindow windowPort_;
  HostNotificationArea trayPort_;
  HostProcessControl process_;
  HostCommandLine commandLine_;
  Tray tray_;
  TitleBarActions titleBarActions_;
  TitleBar titleBar_;
  std::string status_;
  Screen screen_;
  bool started_ = false;
};

}  // namespace quillmark
