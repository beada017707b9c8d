// The interface's TrayPort onto tray icons on the session bus. Icons carry the
// program's default window icon. A tray host reports a primary click as one
// activation, which is a left click released; the secondary activation is the
// middle button's; the context menu is the host's own business.
#pragma once

#include "platform/linux/status_notifier_item.hpp"
#include "ui/shell/tray_port.hpp"

#include <optional>

namespace quillmark {

class StatusTrayPort final : public TrayPort {
 public:
  StatusTrayPort(std::string title, std::optional<RgbaIcon> icon)
      : title_(std::move(title)), icon_(std::move(icon)) {}

  std::unique_ptr<TrayIcon> createIcon(const TrayIconOptions& options, MouseListener onMouse,
                                       MenuListener onMenu) override;

 private:
  std::string title_;
  std::optional<RgbaIcon> icon_;
};

}  // namespace quillmark
