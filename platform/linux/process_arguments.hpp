// The arguments the process was started with, without the program's own name,
// as the kernel keeps them.
#pragma once

#include <string>
#include <vector>

namespace quillmark {

std::vector<std::string> processArguments();

}  // namespace quillmark
