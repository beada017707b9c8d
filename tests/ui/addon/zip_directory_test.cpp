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

std::vector<StoredName> namesOf(const std::optional<CentralDirectory>& directory) {
  std::vector<StoredName> names;
  if (directory) {
    for (const CentralRecord& record : directory->records) names.push_back(record.name);
  }
  return names;
}

TEST(ZipDirectory, ReadsEveryNameAsStoredWithItsUtf8Flag) {
  const std::string archive = testing::withName(
      buildZip({{"Quillmark/", ""}, {"Quillmark/Zon\xC3\xA9.lua", "z"}, {"Quillmark/aXb", "x"}}), 2,
      "Quillmark/a\0b"s);
  const std::vector<StoredName> names{
      {"Quillmark/", false}, {"Quillmark/Zon\xC3\xA9.lua", true}, {"Quillmark/a\0b"s, false}};
  EXPECT_EQ(namesOf(readCentralDirectory(archive)), names);
  // The comment may hold what looks like an end record; only one that ends the bytes counts.
  EXPECT_EQ(namesOf(readCentralDirectory(withComment(archive, "PK\x05\x06 a comment"))), names);
  EXPECT_EQ(findEndRecord(archive), archive.size() - 22);
}

TEST(ZipDirectory, ReadsSizesAndOffsetsThroughTheZip64FieldWhereARecordDefersToIt) {
  const auto archive = [](testing::ZipLayout layout) {
    return buildZip({{"Quillmark/a.lua", "return 1\n", {}, testing::ZipMethod::Deflate, layout},
                     {"Quillmark/b.lua", "bb", {}, testing::ZipMethod::Store, layout}});
  };
  const std::optional<CentralDirectory> plain = readCentralDirectory(archive({}));
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->records.size(), 2u);
  const CentralRecord& a = plain->records[0];
  EXPECT_EQ(a.method, 8);
  EXPECT_EQ(a.size, 9u);
  EXPECT_EQ(a.localOffset, 0u);
  EXPECT_EQ(plain->records[1],
            (CentralRecord{{"Quillmark/b.lua", false}, 0, 0xb5ae1bae, 2, 2,
                           30 + a.name.bytes.size() + a.packedSize}));
  EXPECT_EQ(plain->offset, plain->records[1].localOffset + 30 + 15 + 2);
  EXPECT_EQ(readCentralDirectory(archive({.zip64Central = true})), plain);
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
      {"a size deferred to a Zip64 field the record lacks",
       testing::withField(archive, 1, testing::ZipField::Size, 0xffffffffu,
                          testing::ZipHeader::Central)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readCentralDirectory(c.bytes), std::nullopt);
  }
}

}  // namespace
}  // namespace quillmark
