/*
 * Adapts tray icons on the session bus to the interface's TrayPort. createIcon copies the icon
 * options and menu entries into TraySettings, together with the port's title and icon.
 * StatusTrayIcon owns the resulting StatusNotifierItem and turns its actions into mouse events for
 * the listener.
 */
#include "host/tray_port.hpp"

namespace quillmark {

namespace {

class StatusTrayIcon final : public TrayIcon {
 public:
  StatusTrayIcon(TraySettings settings, TrayPort::MouseListener onMouse,
                 TrayPort::MenuListener onMenu)
      : item_(
            std::move(settings),
            [onMouse = std::move(onMouse)](TrayAction action) {
              TrayMouseEvent event;
              // Activate becomes Left, SecondaryActivate becomes Middle and ContextMenu becomes
              // Right. Scroll is dropped, and an empty listener receives nothing.
              switch (action) {
                case TrayAction::Activate: event.button = MouseButton::Left; break;
                case TrayAction::SecondaryActivate: event.button = MouseButton::Middle; break;
                case TrayAction::ContextMenu: event.button = MouseButton::Right; break;
                case TrayAction::Scroll: return;
              }
              if (onMouse) onMouse(event);
            },
            std::move(onMenu)) {}

  void setTooltip(const std::string& text) override { item_.setTooltip(text); }

 private:
  StatusNotifierItem item_;
};

}  // namespace

std::unique_ptr<TrayIcon> StatusTrayPort::createIcon(const TrayIconOptions& options,
                                                     MouseListener onMouse, MenuListener onMenu) {
  // The trailing empty menu is filled below, and each entry keeps only its id and text.
  TraySettings settings{options.id, title_, options.tooltip, icon_, {}};
  for (const TrayMenuItem& item : options.menu) settings.menu.push_back({item.id, item.text});
  return std::make_unique<StatusTrayIcon>(std::move(settings), std::move(onMouse),
                                          std::move(onMenu));
}

}  // namespace quillmark
