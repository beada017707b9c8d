// ProcessControl: ending the program, as the tray's "Quit" and the self-update
// ask for it. Loop thread only.
#pragma once

namespace quillmark {

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;

  // Ends the process with `code` once the current callback has returned.
  virtual void exit(int code) = 0;
  // Starts the program anew and ends this process.
  virtual void relaunch() = 0;
};

}  // namespace quillmark
