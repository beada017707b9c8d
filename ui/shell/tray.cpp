/*
 * Owns the tray icon the host creates and routes its events. Clicks and the "open" item reveal the
 * window without waiting, "check" goes to the remembered owner, and "quit" ends the process.
 */
#include "ui/shell/tray.hpp"

#include "ui/shell/window.hpp"

#include <utility>

namespace quillmark {

Tray::Tray(NotificationArea& host, AppWindow& window, ProcessControl& process)
    : host_(host), window_(window), process_(process) {}

Task<void> Tray::createTray(TrayOwner& owner) {
  TrayIconOptions options{
      "recorder",
      "Quillmark",
      {{"open", "Open Quillmark"}, {"check", "Check now"}, {"quit", "Quit"}},
      false,
  };
  std::shared_ptr<TrayIcon> icon = co_await host_.createIcon(
      std::move(options), [this](const TrayMouseEvent& event) { onMouse(event); },
      [this](const std::string& itemId) { onMenu(itemId); });
  // Both are set only once the host has succeeded; a failed creation leaves the previous icon and
  // owner in place.
  owner_ = &owner;
  current_ = std::move(icon);
}

Task<void> Tray::removeTray() {
  // The icon stops being current before the await, so a tooltip set meanwhile does nothing.
  std::shared_ptr<TrayIcon> icon = std::exchange(current_, nullptr);
  if (!icon) co_return;
  try {
    co_await icon->remove();
  } catch (...) {
    // The icon is no longer ours either way.
  }
}

Task<void> Tray::setTrayTooltip(std::string text) {
  if (current_) co_await current_->setTooltip(std::move(text));
}

void Tray::onMouse(const TrayMouseEvent& event) {
  // A left press, other buttons and hover events do nothing here.
  bool leftRelease = event.kind == TrayMouseEvent::Kind::Click &&
                     event.button == MouseButton::Left && event.released;
  // Nobody waits for the window to show.
  if (leftRelease || event.kind == TrayMouseEvent::Kind::DoubleClick) revealWindow(window_).detach();
}

void Tray::onMenu(const std::string& itemId) {
  if (itemId == "open") {
    revealWindow(window_).detach();
  } else if (itemId == "check") {
    // Before any createTray there is no owner, and "check" is ignored.
    if (owner_ != nullptr) owner_->checkNow();
  } else if (itemId == "quit") {
    process_.exit(0).detach();
  }
}

}  // namespace quillmark
