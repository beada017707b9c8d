// How the process was started, as the kernel keeps it: its arguments and the
// executable file it runs.
#pragma once

#include <string>
#include <vector>

namespace quillmark {

// The arguments, without the program's own name.
std::vector<std::string> processArguments();

// The path of the running program's own executable. Throws std::system_error
// when the kernel does not say.
std::string thisExecutable();

}  // namespace quillmark
