// The check of a downloaded addon release archive. The archive is outside input
// that decides paths on the user's disk, so it is read as strictly as it is
// checked: every entry must name a plain file or folder inside one of the
// addon's own top folders, the same way in its local header, its central record
// and to every unzipper (release_entry_name.hpp), stored or deflated, and the
// whole must unpack within fixed bounds before any of it is held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// A downloaded addon release failed one of its checks: the archive's here, its
// size, checksum and version in the addon updater.
class BadReleaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ReleaseFile {
  std::string path;  // below the top folder, segments joined with "/"
  std::string data;

  bool operator==(const ReleaseFile&) const = default;
};

struct ReleaseFolder {
  std::string name;
  std::vector<ReleaseFile> files;  // in archive order

  bool operator==(const ReleaseFolder&) const = default;
};

// Top folders in the order of their first entry in the archive.
using ReleaseContent = std::vector<ReleaseFolder>;

// Bounds of what one release may unpack to.
inline constexpr std::size_t kMaxReleaseEntries = 10000;
// An addon release is a few MiB.
inline constexpr std::uint64_t kMaxReleaseUnpackedBytes = 64ull << 20;
// An entry larger than kRatioFreeBytes may be at most this many times its packed size.
inline constexpr std::uint64_t kMaxReleaseCompressionRatio = 100;
inline constexpr std::uint64_t kRatioFreeBytes = 64ull << 10;

// The archive's content, or a BadReleaseError that says why it is refused.
ReleaseContent checkReleaseZip(std::string_view bytes);

}  // namespace quillmark
