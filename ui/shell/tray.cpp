#include "ui/shell/tray.hpp"

#include "ui/shell/window.hpp"

#include <utility>

namespace quillmark {

Tray::Tray(TrayPort& host, WindowPort& window, ProcessControl& process)
    : host_(host), window_(window), process_(process) {}

TrayIcon& Tray::createTray(TrayOwner& owner) {
  TrayIconOptions options{
      "recorder",
      "Quillmark",
      {{"open", "Open Quillmark"}, {"check", "Check now"}, {"quit", "Quit"}},
      false,
  };
  auto icon = host_.createIcon(
      options, [this](const TrayMouseEvent& event) { onMouse(event); },
      [this](const std::string& itemId) { onMenu(itemId); });
  owner_ = &owner;
  current_ = std::move(icon);
  return *current_;
}

void Tray::removeTray() {
  std::unique_ptr<TrayIcon> icon = std::move(current_);
  icon.reset();
}

void Tray::setTrayTooltip(const std::string& text) {
  if (current_) current_->setTooltip(text);
}

void Tray::onMouse(const TrayMouseEvent& event) {
  bool leftRelease = event.kind == TrayMouseEvent::Kind::Click &&
                     event.button == MouseButton::Left && event.released;
  if (leftRelease || event.kind == TrayMouseEvent::Kind::DoubleClick) showWindow();
}

void Tray::onMenu(const std::string& itemId) {
  if (itemId == "open") {
    showWindow();
  } else if (itemId == "check") {
    if (owner_ != nullptr) owner_->checkNow();
  } else if (itemId == "quit") {
    process_.exit(0);
  }
}

void Tray::showWindow() {
  // Nobody waits for this show: a failure is dropped.
  try {
    revealWindow(window_);
  } catch (...) {
  }
}

}  // namespace quillmark
