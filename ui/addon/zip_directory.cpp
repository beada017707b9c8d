#include "ui/addon/zip_directory.hpp"

#include <initializer_list>
#include <utility>

#include "ui/addon/zip_fields.hpp"

namespace quillmark {

namespace {

constexpr std::string_view kEndSignature = "PK\x05\x06";
constexpr std::string_view kZip64EndSignature = "PK\x06\x06";
constexpr std::string_view kZip64LocatorSignature = "PK\x06\x07";
constexpr std::string_view kEntrySignature = "PK\x01\x02";
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64EndRecordSize = 56;  // without extensible data
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kEntryRecordSize = 46;
constexpr std::uint64_t kCountMarker = 0xFFFF;
constexpr std::uint32_t kUtf8Flag = 1u << 11;

std::size_t field(std::string_view bytes, std::size_t at, int width) {
  return static_cast<std::size_t>(littleEndian(bytes, at, width));
}

// Where the directory lies, as the end records say.
struct DirectoryPlace {
  std::uint64_t count = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::size_t end = 0;  // where the record that follows the directory starts
};

// Whether the end record's own value, unless it defers with `marker`, is the
// Zip64 end record's.
bool agrees(std::uint64_t own, std::uint64_t marker, std::uint64_t wide) {
  return own == marker || own == wide;
}

// The place the end record at `end` gives, or, when the Zip64 locator lies
// right before it, the place the Zip64 end record gives; none when the locator
// does not lead to a whole Zip64 end record that ends where the locator starts,
// or the two records disagree. libzip takes the Zip64 record whenever the
// locator is there, and an unzipper that knows no Zip64 takes the end record.
std::optional<DirectoryPlace> directoryPlace(std::string_view archive, std::size_t end) {
  const DirectoryPlace own{field(archive, end + 10, 2), field(archive, end + 12, 4),
                           field(archive, end + 16, 4), end};
  if (end < kZip64LocatorSize) return own;
  const std::size_t locator = end - kZip64LocatorSize;
  if (archive.substr(locator, 4) != kZip64LocatorSignature) return own;
  const std::uint64_t recordAt = littleEndian(archive, locator + 8, 8);
  if (recordAt > locator || locator - recordAt < kZip64EndRecordSize) return std::nullopt;
  const std::string_view record = archive.substr(static_cast<std::size_t>(recordAt),
                                                 locator - static_cast<std::size_t>(recordAt));
  // Its size field counts the bytes after itself.
  if (!record.starts_with(kZip64EndSignature) || littleEndian(record, 4, 8) != record.size() - 12) {
    return std::nullopt;
  }
  const DirectoryPlace wide{littleEndian(record, 32, 8), littleEndian(record, 40, 8),
                            littleEndian(record, 48, 8), static_cast<std::size_t>(recordAt)};
  if (!agrees(own.count, kCountMarker, wide.count) || !agrees(own.size, kZip64Marker, wide.size) ||
      !agrees(own.offset, kZip64Marker, wide.offset)) {
    return std::nullopt;
  }
  return wide;
}

}  // namespace

std::optional<std::size_t> findEndRecord(std::string_view archive) {
  if (archive.size() < kEndRecordSize) return std::nullopt;
  // The comment that follows the record is at most 65,535 bytes long.
  const std::size_t last = archive.size() - kEndRecordSize;
  const std::size_t first = last > 0xFFFF ? last - 0xFFFF : 0;
  for (std::size_t at = last + 1; at-- > first;) {
    if (archive.substr(at, 4) == kEndSignature &&
        at + kEndRecordSize + field(archive, at + 20, 2) == archive.size()) {
      return at;
    }
  }
  return std::nullopt;
}

std::optional<CentralDirectory> readCentralDirectory(std::string_view archive) {
  const std::optional<std::size_t> endRecord = findEndRecord(archive);
  if (!endRecord) return std::nullopt;
  const std::optional<DirectoryPlace> place = directoryPlace(archive, *endRecord);
  if (!place) return std::nullopt;
  // The directory lies whole right before the record that follows it.
  const std::size_t end = place->end;
  if (place->offset > end || place->size != end - place->offset) return std::nullopt;
  const auto offset = static_cast<std::size_t>(place->offset);
  CentralDirectory directory{offset, {}};
  std::size_t at = offset;
  for (std::uint64_t i = 0; i < place->count; ++i) {
    if (end - at < kEntryRecordSize || archive.substr(at, 4) != kEntrySignature) {
      return std::nullopt;
    }
    const std::size_t nameLength = field(archive, at + 28, 2);
    const std::size_t extraLength = field(archive, at + 30, 2);
    const std::size_t recordSize =
        kEntryRecordSize + nameLength + extraLength + field(archive, at + 32, 2);
    if (end - at < recordSize) return std::nullopt;
    CentralRecord record{
        .name = {std::string(archive.substr(at + kEntryRecordSize, nameLength)),
                 (field(archive, at + 8, 2) & kUtf8Flag) != 0},
        .method = static_cast<std::uint16_t>(field(archive, at + 10, 2)),
        .crc = static_cast<std::uint32_t>(field(archive, at + 16, 4)),
        .packedSize = field(archive, at + 20, 4),
        .size = field(archive, at + 24, 4),
        .localOffset = field(archive, at + 42, 4),
    };
    // The Zip64 field holds, in this order, each of these that defers to it.
    const std::string_view extra = archive.substr(at + kEntryRecordSize + nameLength, extraLength);
    std::size_t slot = 0;
    for (std::uint64_t* value : {&record.size, &record.packedSize, &record.localOffset}) {
      if (*value != kZip64Marker) continue;
      const std::optional<std::uint64_t> wide = zip64Value(extra, slot++);
      if (!wide) return std::nullopt;
      *value = *wide;
    }
    directory.records.push_back(std::move(record));
    at += recordSize;
  }
  if (at != end) return std::nullopt;
  return directory;
}

}  // namespace quillmark
