// Autostart (the `autostart` dependency): the program's autostart entry, which
// starts it at login with `--minimized`. The root service shares the one object
// with the core for its own toggle. Failures are exceptions. Loop thread only.
#pragma once

#include "ui/async/task.hpp"

namespace quillmark {

class Autostart {
 public:
  Autostart() = default;
  Autostart(const Autostart&) = delete;
  Autostart& operator=(const Autostart&) = delete;
  virtual ~Autostart() = default;

  // Whether the entry is registered.
  virtual Task<bool> isEnabled() = 0;
  virtual Task<void> enable() = 0;
  virtual Task<void> disable() = 0;
};

}  // namespace quillmark
