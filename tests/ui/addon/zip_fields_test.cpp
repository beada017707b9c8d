/*
 * Tests two readers of raw zip bytes. littleEndian reads a number of a given byte count at an
 * offset. zip64Value walks an extra field's entries by their 2-byte id and 2-byte length and
 * returns the requested 8-byte value from the first Zip64 entry, or nothing when the walk or the
 * value runs past the bytes.
 */
#include "ui/addon/zip_fields.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillmark {
namespace {

using namespace std::string_literals;

TEST(ZipFields, ReadsLittleEndianNumbers) {
  const std::string bytes = "\x01\x02\x03\x04\x05\x06\x07\xF8"s;
  EXPECT_EQ(littleEndian(bytes, 0, 2), 0x0201u);
  EXPECT_EQ(littleEndian(bytes, 4, 4), 0xF8070605u);
  EXPECT_EQ(littleEndian(bytes, 0, 8), 0xF807060504030201u);
}

TEST(ZipFields, ReadsZip64ValuesOnlyFromAWholeField) {
  const std::string timestamp = "UT\x05\x00\x01\x02\x03\x04\x05"s;
  const std::string zip64 = "\x01\x00\x10\x00"s + "\x11\0\0\0\0\0\0\0"s + "\x22\0\0\0\0\0\0\x80"s;
  const std::string other64 = "\x01\x00\x08\x00"s + "\x33\0\0\0\0\0\0\0"s;
  struct Case {
    std::string name;
    std::string extra;
    std::size_t slot;
    std::optional<std::uint64_t> value;
  };
  // The cut case keeps 24 bytes: the 9 of the timestamp and 15 of the 20-byte Zip64 entry. Its
  // first value is still whole, yet nothing is returned, because the entry itself is cut.
  const Case cases[] = {
      {"after another field", timestamp + zip64, 0, 0x11},
      {"the second value", timestamp + zip64, 1, 0x8000000000000022},
      {"beyond the field's values", timestamp + zip64, 2, std::nullopt},
      {"the first of two fields", zip64 + other64, 0, 0x11},
      {"no Zip64 field", timestamp, 0, std::nullopt},
      {"a field cut short", (timestamp + zip64).substr(0, 24), 0, std::nullopt},
      {"a field shorter than a value", "\x01\x00\x04\x00\x11\0\0\0"s, 0, std::nullopt},
      {"a field behind one that runs past the end", "UT\x20\x00"s + zip64, 0, std::nullopt},
      {"a few bytes after the field", zip64 + "\0\0\0"s, 1, 0x8000000000000022},
      {"nothing", "", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zip64Value(c.extra, c.slot), c.value);
  }
}

}  // namespace
}  // namespace quillmark
