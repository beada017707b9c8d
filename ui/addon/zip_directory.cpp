#include "ui/addon/zip_directory.hpp"

#include <initializer_list>
#include <utility>

#include "ui/addon/zip_fields.hpp"

namespace quillmark {

namespace {

constexpr std::string_view kEndSignature = "PK\x05\x06";
constexpr std::string_view kEntrySignature = "PK\x01\x02";
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kEntryRecordSize = 46;
constexpr std::uint32_t kUtf8Flag = 1u << 11;

std::size_t field(std::string_view bytes, std::size_t at, int width) {
  return static_cast<std::size_t>(littleEndian(bytes, at, width));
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
  const std::optional<std::size_t> end = findEndRecord(archive);
  if (!end) return std::nullopt;
  const std::size_t count = field(archive, *end + 10, 2);
  const std::size_t size = field(archive, *end + 12, 4);
  const std::size_t offset = field(archive, *end + 16, 4);
  // The directory lies before the end record, and whole.
  if (offset > *end || size != *end - offset) return std::nullopt;
  CentralDirectory directory{offset, {}};
  std::size_t at = offset;
  for (std::size_t i = 0; i < count; ++i) {
    if (*end - at < kEntryRecordSize || archive.substr(at, 4) != kEntrySignature) {
      return std::nullopt;
    }
    const std::size_t nameLength = field(archive, at + 28, 2);
    const std::size_t extraLength = field(archive, at + 30, 2);
    const std::size_t recordSize =
        kEntryRecordSize + nameLength + extraLength + field(archive, at + 32, 2);
    if (*end - at < recordSize) return std::nullopt;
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
  if (at != *end) return std::nullopt;
  return directory;
}

}  // namespace quillmark
