// Reading a small file without trusting its size: at most one byte more than
// the caller accepts is read, so a file that is too large (or grows, or reports
// no size, as special files do) never fills memory.
#pragma once

#include <cstddef>
#include <string>

namespace quillmark {

// At most `limit` + 1 bytes from the start of the file at `path`. Throws
// std::system_error whose message is the system's reason when it cannot be
// read, a folder in its place included.
std::string readAtMost(const std::string& path, std::size_t limit);

}  // namespace quillmark
