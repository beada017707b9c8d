// SingleInstance: one running program per user session. It claims the
// application identifier on the session bus when the application is built.
// When another process holds it already, this start hands its command line
// (with the working directory and the activation token that lets the running
// one take the focus) to that process and ends with exit status 0 before any
// window exists. The running process hears each later start through the
// callback, on the main thread.
#pragma once

#include "platform/linux/application.hpp"

#include <functional>
#include <string>
#include <vector>

namespace quillmark {

class SingleInstance final : public ShellService {
 public:
  using Callback = std::function<void(Application&, const std::vector<std::string>& arguments,
                                      const std::string& directory)>;

  explicit SingleInstance(Callback onSecondInstance);

  // Throws when the session bus cannot be reached.
  void initialise(Application& application) override;

 private:
  Callback onSecondInstance_;
};

}  // namespace quillmark
