// Builds zip archives in memory, for the tests of the release check and the
// development service's releases: files stored, deflated or packed with bzip2,
// folder entries, and entries marked as links or with any Unix mode, written by
// libzip in the order given with a fixed time, so the same entries always give
// the same bytes (and so the same checksum). Names are written exactly as given,
// unsafe ones included.
//
// The with... functions then change what libzip would never write: they edit
// one entry's headers in place, as a hostile or broken writer would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::testing {

enum class ZipMethod { Store, Deflate, Bzip2 };

struct ZipEntry {
  std::string name;
  std::string data;
  // Unix mode bits (type and permissions) in the external attributes, or the
  // writer's default.
  std::optional<std::uint32_t> mode = std::nullopt;
  ZipMethod method = ZipMethod::Store;
};

inline constexpr std::uint32_t kZipSymlinkMode = 0120777;

// Entries whose names end in "/" become folder entries. libzip marks a name
// that is not ASCII as UTF-8. Throws std::runtime_error when libzip fails.
std::string buildZip(const std::vector<ZipEntry>& entries);

// Which of an entry's two headers an edit changes: its record in the central
// directory, its local header before the data, or both.
enum class ZipHeader { Both, Central, Local };

// `index` counts the entries in archive order; each throws std::runtime_error
// when the archive has no such entry.
// The entry's name replaced by `name`: any bytes, as many as the name has.
std::string withName(std::string archive, std::size_t index, std::string_view name,
                     ZipHeader where = ZipHeader::Both);
// The entry's name marked as UTF-8, or not (bit 11 of the general purpose flags).
std::string withUtf8Flag(std::string archive, std::size_t index, bool utf8);
// The entry's uncompressed size set to `size`, as a lying archive would declare it.
std::string withDeclaredSize(std::string archive, std::size_t index, std::uint32_t size,
                             ZipHeader where = ZipHeader::Both);

}  // namespace quillmark::testing
