// Running a program to its end and collecting what it wrote. The program is
// looked up on PATH and gets the arguments as given, with no shell between;
// its standard input is empty. Blocking; any thread. Which programs may run
// at all is decided by the caller, from the grants.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmark {

struct ProcessOutput {
  // The exit code, or none when the program was ended by a signal.
  std::optional<int> code;
  std::string stdoutBytes;
  std::string stderrBytes;
};

// Throws std::system_error when the program cannot be started.
ProcessOutput runProcess(const std::string& program, const std::vector<std::string>& args);

}  // namespace quillmark
