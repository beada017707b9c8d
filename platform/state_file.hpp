// Reading one of the program's own state files (the granted folders, the
// settings): small files that it writes itself and reads whole at every start.
// One far larger than any the program writes is refused before anything parses
// it, having been read no further than one byte past the bound.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace quillmark {

constexpr std::size_t kMaxStateFileSize = 4 * 1024 * 1024;

// A state file larger than kMaxStateFileSize, which the program never writes.
class StateFileTooLargeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file's bytes, or none when it does not exist. Throws
// StateFileTooLargeError, or std::system_error ("cannot read file <path>: ...")
// when it cannot be read, a folder in its place included.
std::optional<std::string> readStateFile(const std::string& path);

}  // namespace quillmark
