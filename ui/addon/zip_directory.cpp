#include "ui/addon/zip_directory.hpp"

#include <cstdint>

namespace quillmark {

namespace {

constexpr std::string_view kEndSignature = "PK\x05\x06";
constexpr std::string_view kEntrySignature = "PK\x01\x02";
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kEntryRecordSize = 46;
constexpr std::uint32_t kUtf8Flag = 1u << 11;

// A little-endian field; the caller has checked that it lies inside the bytes.
std::uint32_t field(std::string_view bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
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

std::optional<std::vector<StoredName>> readStoredNames(std::string_view archive) {
  const std::optional<std::size_t> end = findEndRecord(archive);
  if (!end) return std::nullopt;
  const std::uint32_t count = field(archive, *end + 10, 2);
  const std::uint32_t size = field(archive, *end + 12, 4);
  const std::uint32_t offset = field(archive, *end + 16, 4);
  // The directory lies before the end record, and whole.
  if (offset > *end || size != *end - offset) return std::nullopt;
  std::vector<StoredName> names;
  std::size_t at = offset;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (*end - at < kEntryRecordSize || archive.substr(at, 4) != kEntrySignature) {
      return std::nullopt;
    }
    const std::size_t nameLength = field(archive, at + 28, 2);
    const std::size_t recordSize = kEntryRecordSize + nameLength + field(archive, at + 30, 2) +
                                   field(archive, at + 32, 2);
    if (*end - at < recordSize) return std::nullopt;
    names.push_back({std::string(archive.substr(at + kEntryRecordSize, nameLength)),
                     (field(archive, at + 8, 2) & kUtf8Flag) != 0});
    at += recordSize;
  }
  if (at != *end) return std::nullopt;
  return names;
}

}  // namespace quillmark
