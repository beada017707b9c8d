// ParsedCommandLine: the program's parsed command line, as the host's
// command-line service answers it. Loop thread only.
#pragma once

#include "config/command_line.hpp"
#include "ui/async/task.hpp"

namespace quillmark {

class ParsedCommandLine {
 public:
  ParsedCommandLine() = default;
  ParsedCommandLine(const ParsedCommandLine&) = delete;
  ParsedCommandLine& operator=(const ParsedCommandLine&) = delete;
  virtual ~ParsedCommandLine() = default;

  // Each declared flag by name, true when given. Fails when the arguments do
  // not match the declaration.
  virtual Task<CommandLineMatches> matches() = 0;
};

}  // namespace quillmark
