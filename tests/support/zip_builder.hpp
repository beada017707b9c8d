// Builds zip archives in memory, for the tests of the release check and the
// development service's releases: files stored, deflated or packed with bzip2,
// folder entries, and entries marked as links or with any Unix mode, written by
// libzip in the order given with a fixed time, so the same entries always give
// the same bytes (and so the same checksum). Names are written exactly as given,
// unsafe ones included. An entry may be laid out as a streaming or Zip64 writer
// lays it out, and the archive may close with the Zip64 end records, which
// libzip writes only for archives that need them.
//
// The with... functions then change what no sound writer would write: they edit
// one entry's headers in place, as a hostile or broken writer would. They find
// the entry through the classic end record only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::testing {

enum class ZipMethod { Store, Deflate, Bzip2 };

// Whether the entry's CRC and sizes follow its data in a data descriptor, as a
// writer that cannot seek back writes them (flag bit 3).
enum class ZipDescriptor {
  None,      // both headers give them
  Signed,    // the local header leaves them zero; the descriptor has its signature
  Unsigned,  // the same, the descriptor without its optional signature
  Missing,   // flag bit 3 and zero local fields, but no descriptor: a broken writer
};

// How the entry is laid out; the default is libzip's own layout.
struct ZipLayout {
  ZipDescriptor descriptor = ZipDescriptor::None;
  // With a descriptor, the local header still gives the size, as Info-ZIP's
  // zip does when it writes into a pipe.
  bool localSize = false;
  // Zip64 extended information in the local header: both sizes read 0xFFFFFFFF
  // and lie in its extra field, the version needed is 4.5 (the central record
  // keeps its own), and a descriptor has 8-byte sizes.
  bool zip64Local = false;
  // Zip64 extended information in the central record: its sizes and the local
  // header's offset, and the version needed 4.5.
  bool zip64Central = false;
};

struct ZipEntry {
  std::string name;
  std::string data;
  // Unix mode bits (type and permissions) in the external attributes, or the
  // writer's default.
  std::optional<std::uint32_t> mode = std::nullopt;
  ZipMethod method = ZipMethod::Store;
  ZipLayout layout = {};
};

inline constexpr std::uint32_t kZipSymlinkMode = 0120777;

// How the archive closes after its central directory.
enum class ZipEnd {
  Classic,  // the end record alone
  // The Zip64 end record and its locator before the end record, whose entry
  // counts, directory size and offset all read 0xFFFF or 0xFFFFFFFF, as a Zip64
  // writer may write them for any archive.
  Zip64,
};

// Entries whose names end in "/" become folder entries. libzip marks a name
// that is not ASCII as UTF-8. Throws std::runtime_error when libzip fails.
std::string buildZip(const std::vector<ZipEntry>& entries, ZipEnd end = ZipEnd::Classic);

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

enum class ZipField { Method, Crc, PackedSize, Size, LocalOffset };
// The entry's field set to `value`, as a lying archive would declare it. A size
// or offset whose header field reads 0xFFFFFFFF is set in the header's Zip64
// extra field instead. The local header has no offset: `where` then names only
// the central record.
std::string withField(std::string archive, std::size_t index, ZipField field,
                      std::uint64_t value, ZipHeader where = ZipHeader::Both);

// Which of the records that close the archive an edit changes.
enum class ZipEndPart { End, Zip64Locator, Zip64End };
// The `width`-byte field `at` bytes into that record set to `value`. The Zip64
// records are those of an archive built with ZipEnd::Zip64; throws
// std::runtime_error when the field lies outside the archive.
std::string withEndField(std::string archive, ZipEndPart part, std::size_t at, int width,
                         std::uint64_t value);

}  // namespace quillmark::testing
