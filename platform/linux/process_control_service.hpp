// ProcessControlService: ending the program with an exit code, and starting
// it anew. Both end the event loop after the current callback; the process
// then ends with the code (0 for a relaunch, after the new start is made).
#pragma once

#include "platform/linux/application.hpp"

namespace quillmark {

class ProcessControlService final : public ShellService {
 public:
  void initialise(Application& application) override { application_ = &application; }

  void exit(int code) { application_->quit(code); }
  void relaunch() { application_->quit(0, true); }

 private:
  Application* application_ = nullptr;
};

}  // namespace quillmark
