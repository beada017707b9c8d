// AppWindow: the window the interface runs in, as the window and tray
// functions reach it: besides what the core and the title bar see of it
// (WindowVisibility, WindowControls), showing, hiding, unminimizing, the
// focus and the close request. Operations complete later and fail with the
// host's failure. Loop thread only; close listeners are called on it.
#pragma once

#include "ui/async/task.hpp"
#include "ui/ports/window_ports.hpp"

#include <functional>

namespace quillmark {

// A request to close the window. Cancelling it keeps the window.
class CloseRequest {
 public:
  void cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

 private:
  bool cancelled_ = false;
};

class AppWindow : public WindowVisibility, public WindowControls {
 public:
  using CloseListener = std::function<void(CloseRequest&)>;

  virtual Task<void> show() = 0;
  virtual Task<void> hide() = 0;
  virtual Task<void> unminimize() = 0;
  // Gives the window the keyboard focus.
  virtual Task<void> setFocus() = 0;
  // From now on the listener hears every close request of the window, from
  // the page's close button and from the system, and may cancel it. Completes
  // once the listener is in place.
  virtual Task<void> onCloseRequested(CloseListener listener) = 0;
};

}  // namespace quillmark
