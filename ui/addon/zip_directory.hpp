// The central directory of a zip archive, read from its bytes as they are
// stored. libzip reads a name its own way (it turns a NUL into a blank and can
// take the name from an extra field), and other unzippers read the stored
// bytes, so the release check holds libzip's view against this one; and an
// unzipper that streams the archive reads the local headers instead, which
// must say what these records say (zip_local_headers.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

struct StoredName {
  std::string bytes;
  bool utf8 = false;  // the entry's flag that its name is UTF-8

  bool operator==(const StoredName&) const = default;
};

// One entry's record, its sizes and offset read through its Zip64 extra field
// where the record defers to it.
struct CentralRecord {
  StoredName name;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t packedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localOffset = 0;  // where the entry's local header starts

  bool operator==(const CentralRecord&) const = default;
};

struct CentralDirectory {
  std::size_t offset = 0;  // where it starts, after every entry's header and data
  std::vector<CentralRecord> records;

  bool operator==(const CentralDirectory&) const = default;
};

// Where the end-of-central-directory record lies: the last one whose comment
// runs exactly to the end of the bytes; none when there is no such record.
std::optional<std::size_t> findEndRecord(std::string_view archive);

// The directory's records in its order, or none when there is no end record,
// the directory does not lie whole where the record says, or a record defers
// to a Zip64 value it lacks. When the Zip64 end record's locator lies right
// before the end record, the directory lies where the Zip64 end record says,
// which must lie whole where the locator says and end where the locator starts;
// each count, size or offset that the end record gives itself (one that does not
// read 0xFFFF or 0xFFFFFFFF) must be the Zip64 record's.
std::optional<CentralDirectory> readCentralDirectory(std::string_view archive);

}  // namespace quillmark
