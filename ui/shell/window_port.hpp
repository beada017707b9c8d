// WindowPort: the window the interface runs in, as the window and tray
// functions reach it. Operations complete later and fail with the host's
// failure. Loop thread only; close listeners are called on it.
#pragma once

#include "ui/core/task.hpp"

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

class WindowPort {
 public:
  using CloseListener = std::function<void(CloseRequest&)>;

  WindowPort() = default;
  WindowPort(const WindowPort&) = delete;
  WindowPort& operator=(const WindowPort&) = delete;
  virtual ~WindowPort() = default;

  virtual Task<void> show() = 0;
  virtual Task<void> hide() = 0;
  virtual Task<void> minimize() = 0;
  virtual Task<void> unminimize() = 0;
  // Gives the window the keyboard focus.
  virtual Task<void> setFocus() = 0;
  // Raises a close request, as the system's close does.
  virtual Task<void> close() = 0;
  // From now on the listener hears every close request of the window, from
  // the page's close button and from the system, and may cancel it. Completes
  // once the listener is in place.
  virtual Task<void> onCloseRequested(CloseListener listener) = 0;
};

}  // namespace quillmark
