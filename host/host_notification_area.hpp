// The interface's NotificationArea onto tray icons on the session bus. Icons carry the
// program's default window icon. A tray host reports a primary click as one
// activation, which is a left click released; the secondary activation is the
// middle button's; the context menu is the tray host's own business.
#pragma once

#include "config/window_icon.hpp"
#include "ui/ports/notification_area.hpp"

#include <optional>

namespace quillmark {

class HostNotificationArea final : public NotificationArea {
 public:
  HostNotificationArea(std::string title, std::optional<RgbaImage> icon)
      : title_(std::move(title)), icon_(std::move(icon)) {}

  Task<std::shared_ptr<TrayIcon>> createIcon(TrayIconOptions options, MouseListener onMouse,
                                             MenuListener onMenu) override;

 private:
  std::string title_;
  std::optional<RgbaImage> icon_;
};

}  // namespace quillmark
