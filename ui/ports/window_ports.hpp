// The current window (the one the interface runs in, labelled "main") as the
// interface sees it. WindowVisibility (the `window` dependency) tells whether
// it is visible; WindowControls lets the title bar minimise it or close it
// (a close request, which the interface answers by hiding the window).
// Failures are exceptions. Loop thread only.
#pragma once

#include "ui/async/task.hpp"

namespace quillmark {

class WindowVisibility {
 public:
  WindowVisibility() = default;
  WindowVisibility(const WindowVisibility&) = delete;
  WindowVisibility& operator=(const WindowVisibility&) = delete;
  virtual ~WindowVisibility() = default;

  virtual Task<bool> isVisible() = 0;
};

class WindowControls {
 public:
  WindowControls() = default;
  WindowControls(const WindowControls&) = delete;
  WindowControls& operator=(const WindowControls&) = delete;
  virtual ~WindowControls() = default;

  virtual Task<void> minimize() = 0;
  virtual Task<void> close() = 0;
};

}  // namespace quillmark
