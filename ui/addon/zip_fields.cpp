/*
 * Reads little-endian numbers from zip header bytes, and finds a value in a header's Zip64 extra
 * field by walking the extra fields one id-and-length header at a time.
 */
#include "ui/addon/zip_fields.hpp"

namespace quillmark {

namespace {

constexpr std::uint64_t kZip64ExtraId = 0x0001;
constexpr std::size_t kExtraHeaderSize = 4;

}  // namespace

std::uint64_t littleEndian(std::string_view bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  // Reads from the highest byte down, so the bytes 34 12 at width 2 give 0x1234.
  for (int i = width - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

std::optional<std::uint64_t> zip64Value(std::string_view extraFields, std::size_t slot) {
  // Each extra field is an id and a length, both 2 bytes, then that many bytes.
  std::size_t at = 0;
  while (extraFields.size() - at >= kExtraHeaderSize) {
    const std::uint64_t id = littleEndian(extraFields, at, 2);
    const std::size_t length = littleEndian(extraFields, at + 2, 2);
    at += kExtraHeaderSize;
    if (extraFields.size() - at < length) return std::nullopt;
    if (id == kZip64ExtraId) {
      // The field holds 8 bytes per value, so a length of 16 serves only slots 0 and 1.
      if (length / 8 <= slot) return std::nullopt;
      return littleEndian(extraFields, at + 8 * slot, 8);
    }
    at += length;
  }
  return std::nullopt;
}

}  // namespace quillmark
