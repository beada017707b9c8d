// ShellService: one service of the window shell (single instance, dialog,
// process control, command line, ...). The application initialises its
// services once, in the order they were registered, when it is built; a
// failure there is a failure to build the application. Main thread only.
#pragma once

namespace quillmark {

class Application;

class ShellService {
 public:
  virtual ~ShellService() = default;
  virtual void initialise(Application& application) = 0;
};

}  // namespace quillmark
