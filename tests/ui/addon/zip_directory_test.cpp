#include "ui/addon/zip_directory.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/zip_builder.hpp"

namespace quillmark {
namespace {

using namespace std::string_literals;
using testing::buildZip;

// The archive with `comment` after its end record, as its length field says.
std::string withComment(std::string archive, const std::string& comment) {
  archive[archive.size() - 2] = static_cast<char>(comment.size() & 0xff);
  archive[archive.size() - 1] = static_cast<char>(comment.size() >> 8);
  return archive + comment;
}

// The archive with the 4-byte field at `at` bytes into its end record set to `value`.
std::string withEndField(std::string archive, std::size_t at, std::uint32_t value) {
  std::size_t end = archive.size() - 22;
  for (int i = 0; i < 4; ++i) archive[end + at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
  return archive;
}

TEST(ZipDirectory, ReadsEveryNameAsStoredWithItsUtf8Flag) {
  const std::string archive = testing::withName(
      buildZip({{"Quillmark/", ""}, {"Quillmark/Zon\xC3\xA9.lua", "z"}, {"Quillmark/aXb", "x"}}), 2,
      "Quillmark/a\0b"s);
  const std::vector<StoredName> names{
      {"Quillmark/", false}, {"Quillmark/Zon\xC3\xA9.lua", true}, {"Quillmark/a\0b"s, false}};
  EXPECT_EQ(readStoredNames(archive), names);
  // The comment may hold what looks like an end record; only one that ends the bytes counts.
  EXPECT_EQ(readStoredNames(withComment(archive, "PK\x05\x06 a comment")), names);
  EXPECT_EQ(findEndRecord(archive), archive.size() - 22);
}

TEST(ZipDirectory, ReadsNothingWithoutAWholeDirectoryWhereTheEndRecordSays) {
  const std::string archive = buildZip({{"Quillmark/a", "x"}, {"Quillmark/b", "y"}});
  struct Case {
    std::string name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"no end record", archive.substr(0, archive.size() - 1)},
      {"a comment longer than what follows", withComment(archive, "x").substr(0, archive.size())},
      {"more entries than the directory holds", withEndField(archive, 8, 0x00030003)},
      {"a directory beyond the end record", withEndField(archive, 16, 0x7fffffff)},
      {"a directory shorter than it says", withEndField(archive, 12, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readStoredNames(c.bytes), std::nullopt);
  }
}

}  // namespace
}  // namespace quillmark
