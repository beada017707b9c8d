// Reading and writing the snapshot file. A save replaces the whole file through
// a temporary file beside it, named after the snapshot, "." and 12 lower-case
// hex digits from 6 random bytes, flushed to disk before it is renamed over the
// snapshot; a failed save leaves the former snapshot whole and no temporary
// file behind. Blocking: worker threads only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// A snapshot of a vault of tokens is a few hundred bytes; anything near this is not one.
constexpr std::size_t kMaxSnapshotFileSize = 32 * 1024 * 1024;

// The file's bytes, or none when there is no file. Throws std::runtime_error
// when it exists but cannot be read or is too large.
std::optional<std::string> readSnapshotFile(const std::string& path);

// Throws std::system_error naming the path.
void writeSnapshotFile(const std::string& path, std::string_view bytes);

// A fresh name for the temporary file of a save of the snapshot at `path`.
std::string temporarySnapshotPath(const std::string& path);

// Removes the temporary files that saves of the snapshot at `path` cut short
// left beside it (removeStaleTemporaries of atomic_file.hpp).
std::vector<std::string> removeStaleSnapshotTemporaries(const std::string& path);

}  // namespace quillmark
