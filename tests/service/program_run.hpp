// Runs a program with its arguments and waits for it, without a shell, with
// nothing on its standard input and its standard output thrown away.
#pragma once

#include <string>
#include <vector>

namespace quillmark::devservice {

// The exit status, or -1 when it ended by a signal. Throws std::runtime_error
// when it cannot be started.
int runProgram(std::vector<std::string> arguments);

}  // namespace quillmark::devservice
