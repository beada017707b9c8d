// Whole files as bytes, for the service's state file, the signing tool's
// input and output, and the tests.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::devservice {

// Throw std::runtime_error naming the file when it cannot be read or written.
std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, std::string_view bytes);

}  // namespace quillmark::devservice
