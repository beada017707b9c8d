/*
 * Builds tray icons for the notification area. createIcon turns the options into tray settings
 * carrying the area's title and icon, and each icon wraps a status notifier item whose tray
 * actions become mouse events for the listener. Removing an icon destroys its item, after which
 * tooltip changes do nothing.
 */
#include "host/host_notification_area.hpp"

#include "platform/linux/status_notifier_item.hpp"

namespace quillmark {

namespace {

class StatusTrayIcon final : public TrayIcon {
 public:
  StatusTrayIcon(TraySettings settings, NotificationArea::MouseListener onMouse,
                 NotificationArea::MenuListener onMenu)
      : item_(std::make_unique<StatusNotifierItem>(
            std::move(settings),
            [onMouse = std::move(onMouse)](TrayAction action) {
              TrayMouseEvent event;
              // Each tray action maps to one mouse button; a scroll is dropped rather than
              // reported as a click.
              switch (action) {
                case TrayAction::Activate: event.button = MouseButton::Left; break;
                case TrayAction::SecondaryActivate: event.button = MouseButton::Middle; break;
                case TrayAction::ContextMenu: event.button = MouseButton::Right; break;
                case TrayAction::Scroll: return;
              }
              // An empty listener is allowed, and the event is then dropped.
              if (onMouse) onMouse(event);
            },
            std::move(onMenu))) {}

  Task<void> setTooltip(std::string text) override {
    if (item_) item_->setTooltip(text);
    co_return;
  }

  Task<void> remove() override {
    item_.reset();
    co_return;
  }

 private:
  std::unique_ptr<StatusNotifierItem> item_;
};

}  // namespace

Task<std::shared_ptr<TrayIcon>> HostNotificationArea::createIcon(TrayIconOptions options,
                                                           MouseListener onMouse,
                                                           MenuListener onMenu) {
  // The menu starts empty and is filled from the options' items in their order, keeping only each
  // item's id and text.
  TraySettings settings{options.id, title_, options.tooltip, icon_, {}};
  for (const TrayMenuItem& item : options.menu) settings.menu.push_back({item.id, item.text});
  co_return std::make_shared<StatusTrayIcon>(std::move(settings), std::move(onMouse),
                                             std::move(onMenu));
}

}  // namespace quillmark
