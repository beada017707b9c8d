// The whole of a file's bytes, for tests that look at what was written.
#pragma once

#include <string>

namespace quillmark::testing {

// Empty when the file cannot be read.
std::string readAll(const std::string& path);

}  // namespace quillmark::testing
