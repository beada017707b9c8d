// StandInInterface: the interface the program runs until its real one exists.
// When the test page reports that its script runs, it starts as the real one
// will (close to the tray, the tray icon, then the window shown unless started
// minimized), shows a status line through the render call and answers the
// page's minimise and close buttons. One per page load; it lives as long as
// that page.
#pragma once

#include "host/process_port.hpp"
#include "host/tray_port.hpp"
#include "host/window_port.hpp"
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
  MainWindowPort windowPort_;
  StatusTrayPort trayPort_;
  ProcessPort process_;
  CommandLineServicePort commandLine_;
  Tray tray_;
  bool started_ = false;
};

}  // namespace quillmark
