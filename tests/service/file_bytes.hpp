// A whole file as bytes, for the service's state file, the signing tool's
// output and the tests. (Files are written with writeFileAtomically.)
#pragma once

#include <string>

namespace quillmark::devservice {

// Throws std::runtime_error naming the file when it cannot be read.
std::string readFileBytes(const std::string& path);

}  // namespace quillmark::devservice
