// TrayPort: the host's notification-area icons. An icon carries the host's
// default window icon (or no image when the host has none), a tooltip and a
// menu; the host reports what the user does with it on the loop thread. An
// icon stays until its TrayIcon object goes. Loop thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillmark {

struct TrayMenuItem {
  std::string id;
  std::string text;
};

struct TrayIconOptions {
  std::string id;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  bool menuOnLeftClick = false;
};

enum class MouseButton { Left, Right, Middle };

// A mouse event on the icon. Clicks come with the button's state; the other
// kinds carry no button.
struct TrayMouseEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  bool released = true;  // for clicks: on the button's release, not its press
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual void setTooltip(const std::string& text) = 0;
};

class TrayPort {
 public:
  using MouseListener = std::function<void(const TrayMouseEvent&)>;
  using MenuListener = std::function<void(const std::string& itemId)>;

  virtual ~TrayPort() = default;

  // Throws when the host cannot create the icon or its menu.
  virtual std::unique_ptr<TrayIcon> createIcon(const TrayIconOptions& options,
                                               MouseListener onMouse, MenuListener onMenu) = 0;
};

}  // namespace quillmark
