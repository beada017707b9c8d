// Tray: the program's tray icon, one per interface: "Open Quillmark", "Check
// now" and "Quit" in its menu, a left click (on release) or a double click
// shows the window, the menu opens on the other button. It remembers the owner
// it was last created with, so an icon removed around an update install can be
// created again. The tray alone holds its icon, whose listeners call it, so the
// icon goes with the tray. The ports and the owner must outlive it and its
// operations. Loop thread only.
#pragma once

#include "ui/ports/app_window.hpp"
#include "ui/ports/notification_area.hpp"
#include "ui/ports/process_control.hpp"

#include <memory>
#include <string>

namespace quillmark {

// Whoever the tray's "Check now" works for; checkNow() starts the check and
// returns.
class TrayOwner {
 public:
  virtual ~TrayOwner() = default;
  virtual void checkNow() = 0;
};

class Tray {
 public:
  Tray(NotificationArea& host, AppWindow& window, ProcessControl& process);
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // Builds the icon with its menu and the tooltip "Quillmark", makes it the
  // current icon and remembers `owner`. Fails when the host cannot create it.
  Task<void> createTray(TrayOwner& owner);
  // Takes the current icon (it is no longer current from that moment on) and
  // asks the host to remove it, ignoring a failure. Nothing without an icon.
  Task<void> removeTray();
  // Sets the current icon's tooltip; nothing without an icon.
  Task<void> setTrayTooltip(std::string text);

  bool hasIcon() const { return current_ != nullptr; }
  // The owner of the last createTray, or null.
  TrayOwner* owner() const { return owner_; }

 private:
  void onMouse(const TrayMouseEvent& event);
  void onMenu(const std::string& itemId);

  NotificationArea& host_;
  AppWindow& window_;
  ProcessControl& process_;
  std::shared_ptr<TrayIcon> current_;
  TrayOwner* owner_ = nullptr;
};

}  // namespace quillmark
