// The interface's WindowPort onto the window shell's window "main".
#pragma once

#include "platform/linux/main_window.hpp"
#include "ui/shell/window_port.hpp"

namespace quillmark {

// Forwards each WindowPort call unchanged to the held window, with setFocus becoming focus. It
// holds only a reference, so the window must outlive the port.
class MainWindowPort final : public WindowPort {
 public:
  explicit MainWindowPort(MainWindow& window) : window_(window) {}

  void show() override { window_.show(); }
  void hide() override { window_.hide(); }
  void minimize() override { window_.minimize(); }
  void unminimize() override { window_.unminimize(); }
  void setFocus() override { window_.focus(); }
  void close() override { window_.close(); }
  // The listener is moved into the window, which then owns it.
  void onCloseRequested(CloseListener listener) override {
    window_.onCloseRequested(std::move(listener));
  }

 private:
  MainWindow& window_;
};

}  // namespace quillmark
