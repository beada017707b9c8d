#include "platform/state_file.hpp"

#include "platform/bounded_read.hpp"

#include <system_error>

namespace quillmark {

std::optional<std::string> readStateFile(const std::string& path) {
  std::string bytes;
  try {
    bytes = readAtMost(path, kMaxStateFileSize);
  } catch (const std::system_error& error) {
    // A file below another file is as missing as one that is not there.
    if (error.code() == std::errc::no_such_file_or_directory ||
        error.code() == std::errc::not_a_directory) {
      return std::nullopt;
    }
    throw std::system_error(error.code(), "cannot read file " + path);
  }
  if (bytes.size() > kMaxStateFileSize) {
    throw StateFileTooLargeError("it holds more than " +
                                 std::to_string(kMaxStateFileSize / (1024 * 1024)) + " MiB");
  }
  return bytes;
}

}  // namespace quillmark
