// ProcessControl: ending the program, as the tray's "Quit" and the self-update
// ask for it. Loop thread only.
#pragma once

#include "ui/async/task.hpp"

namespace quillmark {

class ProcessControl {
 public:
  ProcessControl() = default;
  ProcessControl(const ProcessControl&) = delete;
  ProcessControl& operator=(const ProcessControl&) = delete;
  virtual ~ProcessControl() = default;

  // Ends the process with `code` once the current work has returned.
  virtual Task<void> exit(int code) = 0;
  // Starts the program anew and ends this process.
  virtual Task<void> relaunch() = 0;
};

}  // namespace quillmark
