// CommandLinePort: the program's parsed command line, as the host's
// command-line service answers it. Loop thread only.
#pragma once

#include "config/command_line.hpp"
#include "ui/core/task.hpp"

namespace quillmark {

class CommandLinePort {
 public:
  CommandLinePort() = default;
  CommandLinePort(const CommandLinePort&) = delete;
  CommandLinePort& operator=(const CommandLinePort&) = delete;
  virtual ~CommandLinePort() = default;

  // Each declared flag by name, true when given. Fails when the arguments do
  // not match the declaration.
  virtual Task<CommandLineMatches> matches() = 0;
};

}  // namespace quillmark
