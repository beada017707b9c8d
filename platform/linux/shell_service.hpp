// ShellService: one service of the window shell (single instance, dialog,
// process control, command line, ...). The application initialises its
// services once, in the order they were registered, when it is built; a
// failure there is a failure to build the application. Main thread only.
//
// Quitting goes in two phases, because a service's workers may use any service
// registered before it: every service is stopped, newest first, and only then
// are they destroyed, newest first.
#pragma once

namespace quillmark {

class Application;

class ShellService {
 public:
  virtual ~ShellService() = default;
  virtual void initialise(Application& application) = 0;
  // Ends the service's worker threads: work that is running finishes, work not
  // yet started never runs (its tasks never finish). Also called on a service
  // whose initialisation failed or never came.
  virtual void stop() {}
};

}  // namespace quillmark
