// Replacing a file so that a crash or a full disk never leaves it half
// written: the bytes go to a temporary file beside it, which is flushed to the
// disk and then renamed over the old one. Missing parent folders are made.
// Blocking; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

// Throws std::system_error; the old file is then unchanged.
void writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace quillmark
