// CommandLinePort: the program's parsed command line, as the host's
// command-line service answers it. Loop thread only.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace quillmark {

class CommandLinePort {
 public:
  virtual ~CommandLinePort() = default;

  // Each declared flag by name, true when given. Throws when the arguments do
  // not match the declaration.
  virtual std::map<std::string, bool, std::less<>> matches() = 0;
};

}  // namespace quillmark
