// StandInInterface: the interface the program runs until its real one exists.
// When the test page reports that its script runs, it starts as the real one
// will (close to the tray, the tray icon, then the window shown unless started
// minimized), shows a status line through the render call and answers the
// page's minimise and close buttons. One per page load; it lives as long as
// that page.
#pragma once

#include "host/host_command_line.hpp"
#include "host/host_notification_area.hpp"
#include "host/host_process_control.hpp"
#include "host/host_window.hpp"
#include "platform/linux/application.hpp"
#include "ui/shell/tray.hpp"

namespace quillmark {

class StandInInterface final : public TrayOwner {
 public:
  StandInInterface(Application& application, MainWindow& window);
  StandInInterface(const StandInInterface&) = delete;
  StandInInterface& operator=(const StandInInterface&) = delete;
  ~StandInInterface() override;

  void checkNow() override;

 private:
  void onPageMessage(const std::string& text);
  Task<void> start();

  MainWindow& window_;
  HostWindow windowPort_;
  HostNotificationArea trayPort_;
  HostProcessControl process_;
  HostCommandLine commandLine_;
  Tray tray_;
  bool started_ = false;
};

}  // namespace quillmark
