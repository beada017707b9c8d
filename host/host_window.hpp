// The interface's AppWindow (with WindowVisibility and WindowControls) onto
// the window shell's window "main". The window acts at once, so each operation
// is finished when it returns. A close request the listener cancels keeps the
// window open.
#pragma once

#include "platform/linux/main_window.hpp"
#include "ui/ports/app_window.hpp"

namespace quillmark {

class HostWindow final : public AppWindow {
 public:
  explicit HostWindow(MainWindow& window) : window_(window) {}

  Task<bool> isVisible() override { co_return window_.isVisible(); }
  Task<void> show() override {
    window_.show();
    co_return;
  }
  Task<void> hide() override {
    window_.hide();
    co_return;
  }
  Task<void> minimize() override {
    window_.minimize();
    co_return;
  }
  Task<void> unminimize() override {
    window_.unminimize();
    co_return;
  }
  Task<void> setFocus() override {
    window_.focus();
    co_return;
  }
  Task<void> close() override {
    window_.close();
    co_return;
  }
  Task<void> onCloseRequested(CloseListener listener) override {
    window_.onCloseRequested([listener = std::move(listener)] {
      CloseRequest request;
      listener(request);
      return request.cancelled();
    });
    co_return;
  }

 private:
  MainWindow& window_;
};

}  // namespace quillmark
