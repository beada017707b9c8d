// The fields of a zip archive's headers: little-endian numbers, and the Zip64
// extended information extra field, where a header keeps the 64-bit value of a
// size or offset whose own 32-bit field reads 0xFFFFFFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmark {

inline constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;

// The number of `width` bytes (at most 8) at `at`; the caller has checked that
// they lie inside `bytes`.
std::uint64_t littleEndian(std::string_view bytes, std::size_t at, int width);

// The 8-byte value number `slot` (from 0) of the first Zip64 extra field among a
// header's extra fields; none when there is no such field or it ends before.
std::optional<std::uint64_t> zip64Value(std::string_view extraFields, std::size_t slot);

}  // namespace quillmark
