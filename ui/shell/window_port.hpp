// WindowPort: the window the interface runs in, as the window and tray
// functions reach it. Each operation acts at once and throws on failure. Loop
// thread only; close listeners are called on it.
#pragma once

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

  virtual ~WindowPort() = default;

  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void minimize() = 0;
  virtual void unminimize() = 0;
  // Gives the window the keyboard focus.
  virtual void setFocus() = 0;
  // Raises a close request, as the system's close does.
  virtual void close() = 0;
  // The listener hears every close request of the window, from the page's
  // close button and from the system, and may cancel it.
  virtual void onCloseRequested(CloseListener listener) = 0;
};

}  // namespace quillmark
