// NotificationArea: the host's notification-area icons. An icon carries the host's
// default window icon (or no image when the host has none), a tooltip and a
// menu; the host reports what the user does with it on the loop thread. Loop
// thread only.
#pragma once

#include "ui/async/task.hpp"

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

// A mouse event on the icon. Clicks and double clicks come with their button,
// clicks also with the button's state.
struct TrayMouseEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  bool released = true;  // for clicks: on the button's release, not its press
};

// Dropping the last handle on an icon takes it away; its listeners are not
// called after that.
class TrayIcon {
 public:
  TrayIcon() = default;
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;
  virtual ~TrayIcon() = default;

  virtual Task<void> setTooltip(std::string text) = 0;
  // Takes the icon off the notification area; it stays removed.
  virtual Task<void> remove() = 0;
};

class NotificationArea {
 public:
  using MouseListener = std::function<void(const TrayMouseEvent&)>;
  using MenuListener = std::function<void(const std::string& itemId)>;

  NotificationArea() = default;
  NotificationArea(const NotificationArea&) = delete;
  NotificationArea& operator=(const NotificationArea&) = delete;
  virtual ~NotificationArea() = default;

  // Fails when the host cannot create the icon or its menu.
  virtual Task<std::shared_ptr<TrayIcon>> createIcon(TrayIconOptions options, MouseListener onMouse,
                                                     MenuListener onMenu) = 0;
};

}  // namespace quillmark
