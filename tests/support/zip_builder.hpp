// Builds zip archives in memory, for the tests of the release check and the
// development service's releases: files stored or deflated, folder entries, and
// entries marked as links or with any Unix mode, written by libzip in the order
// given with a fixed time, so the same entries always give the same bytes (and so
// the same checksum). Names are written exactly as given, unsafe ones included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::testing {

struct ZipEntry {
  std::string name;
  std::string data;
  // Unix mode bits (type and permissions) in the external attributes, or the
  // writer's default.
  std::optional<std::uint32_t> mode = std::nullopt;
  bool deflate = false;
};

inline constexpr std::uint32_t kZipSymlinkMode = 0120777;

// Entries whose names end in "/" become folder entries. Throws
// std::runtime_error when libzip fails.
std::string buildZip(const std::vector<ZipEntry>& entries);

// The archive with the uncompressed size of its central directory's first
// entry set to `size`, as a lying archive would declare it.
std::string withDeclaredSize(std::string archive, std::uint32_t size);

}  // namespace quillmark::testing
