/*
 * Tests readCentralDirectory. It finds the end record that ends the bytes and follows it, or the
 * Zip64 locator and end record it defers to, to the central directory. It returns each record's
 * stored name, UTF-8 flag, method, sizes and local header offset, and nothing in every broken case
 * below. withEndField rewrites single fields of the end structures to make those cases.
 */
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
using testing::withEndField;
using testing::ZipEnd;
using testing::ZipEndPart;

// The archive with `comment` after its end record, as its length field says.
std::string withComment(std::string archive, const std::string& comment) {
  // The end record's last two bytes hold the comment length, low byte first, and the archive ends
  // there, so the comment is appended right after them.
  archive[archive.size() - 2] = static_cast<char>(comment.size() & 0xff);
  archive[archive.size() - 1] = static_cast<char>(comment.size() >> 8);
  return archive + comment;
}

// A missing directory yields no names, which fails the comparisons against the expected lists.
std::vector<StoredName> namesOf(const std::optional<CentralDirectory>& directory) {
  std::vector<StoredName> names;
  if (directory) {
    for (const CentralRecord& record : directory->records) names.push_back(record.name);
  }
  return names;
}

TEST(ZipDirectory, ReadsEveryNameAsStoredWithItsUtf8Flag) {
  // Entry 2's stored name is rewritten to hold a NUL byte. The expected flags show that only the
  // entry with non-ASCII bytes carries the UTF-8 flag.
  const std::string archive = testing::withName(
      buildZip({{"Quillmark/", ""}, {"Quillmark/Zon\xC3\xA9.lua", "z"}, {"Quillmark/aXb", "x"}}), 2,
      "Quillmark/a\0b"s);
  const std::vector<StoredName> names{
      {"Quillmark/", false}, {"Quillmark/Zon\xC3\xA9.lua", true}, {"Quillmark/a\0b"s, false}};
  EXPECT_EQ(namesOf(readCentralDirectory(archive)), names);
  // The comment may hold what looks like an end record; only one that ends the bytes counts.
  EXPECT_EQ(namesOf(readCentralDirectory(withComment(archive, "PK\x05\x06 a comment"))), names);
  // Without a comment, the end record is the final 22 bytes.
  EXPECT_EQ(findEndRecord(archive), archive.size() - 22);
}

TEST(ZipDirectory, ReadsSizesAndOffsetsThroughTheZip64FieldWhereARecordDefersToIt) {
  const auto archive = [](testing::ZipLayout layout) {
    return buildZip({{"Quillmark/a.lua", "return 1\n", {}, testing::ZipMethod::Deflate, layout},
                     {"Quillmark/b.lua", "bb", {}, testing::ZipMethod::Store, layout}});
  };
  // Default layout: a.lua deflated, b.lua stored.
  const std::optional<CentralDirectory> plain = readCentralDirectory(archive({}));
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->records.size(), 2u);
  const CentralRecord& a = plain->records[0];
  EXPECT_EQ(a.method, 8);
  // 9 is the length of return 1 with its newline. As the first entry, a.lua's local header starts
  // at 0.
  EXPECT_EQ(a.size, 9u);
  EXPECT_EQ(a.localOffset, 0u);
  // b.lua is stored as method 0, with 2 bytes both packed and unpacked. Its local header follows
  // a's 30 fixed bytes, a's name and a's packed data.
  EXPECT_EQ(plain->records[1],
            (CentralRecord{{"Quillmark/b.lua", false}, 0, 0xb5ae1bae, 2, 2,
                           30 + a.name.bytes.size() + a.packedSize}));
  // The directory follows b.lua's local header and data: 30 fixed bytes, 15 for Quillmark/b.lua
  // and 2 for bb.
  EXPECT_EQ(plain->offset, plain->records[1].localOffset + 30 + 15 + 2);
  // Records that defer to their Zip64 fields must read back the same values.
  EXPECT_EQ(readCentralDirectory(archive({.zip64Central = true})), plain);
}

// The end record may defer its counts, the directory's size and its offset to
// the Zip64 end record, which its locator finds; each value it gives itself must
// be the Zip64 record's.
TEST(ZipDirectory, ReadsTheDirectoryWhereTheZip64EndRecordSays) {
  const std::vector<testing::ZipEntry> entries{{"Quillmark/a", "x"}, {"Quillmark/b", "y"}};
  const std::string plain = buildZip(entries);
  const std::optional<CentralDirectory> classic = readCentralDirectory(plain);
  ASSERT_TRUE(classic);
  const std::string zip64 = buildZip(entries, ZipEnd::Zip64);
  // The Zip64 end records lead to the same directory as the classic ones.
  EXPECT_EQ(readCentralDirectory(zip64), classic);
  // Info-ZIP gives the counts (on this disk and in all) and the size in the end
  // record, and defers only the offset.
  const std::size_t directorySize = plain.size() - 22 - classic->offset;
  // Writes 2 into both 2-byte counts at byte 8 and the real directory size at byte 12, leaving
  // only the offset deferred. These values match the Zip64 record, so the read succeeds.
  const std::string counted =
      withEndField(withEndField(zip64, ZipEndPart::End, 8, 4, 0x00020002), ZipEndPart::End, 12, 4,
                   directorySize);
  EXPECT_EQ(readCentralDirectory(counted), classic);
}

TEST(ZipDirectory, ReadsNothingWithoutAWholeDirectoryWhereTheEndRecordSays) {
  const std::string archive = buildZip({{"Quillmark/a", "x"}, {"Quillmark/b", "y"}});
  const std::string zip64 = buildZip({{"Quillmark/a", "x"}, {"Quillmark/b", "y"}}, ZipEnd::Zip64);
  // Rewrites the locator's 8-byte offset of the Zip64 end record.
  const auto locator = [&](std::uint64_t offset) {
    return withEndField(zip64, ZipEndPart::Zip64Locator, 8, 8, offset);
  };
  // Rewrites an 8-byte field of the Zip64 end record: its size at 4, its total count at 32, the
  // directory's size at 40 and its offset at 48.
  const auto zip64Field = [&](std::size_t at, std::uint64_t value) {
    return withEndField(zip64, ZipEndPart::Zip64End, at, 8, value);
  };
  // The 56-byte Zip64 end record sits before the 20-byte locator and the 22-byte end record.
  const std::size_t zip64EndAt = zip64.size() - 22 - 20 - 56;
  struct Case {
    std::string name;
    std::string bytes;
  };
  // The Zip64 size field normally counts the 44 bytes after it, so 45 reaches one byte into the
  // locator. A count of 3 exceeds the 2 records, and a directory at zip64EndAt + 1 would start
  // inside the Zip64 end record.
  const Case cases[] = {
      {"empty", ""},
      {"no end record", archive.substr(0, archive.size() - 1)},
      {"a comment longer than what follows", withComment(archive, "x").substr(0, archive.size())},
      {"more entries than the directory holds",
       withEndField(archive, ZipEndPart::End, 8, 4, 0x00030003)},
      {"a directory beyond the end record",
       withEndField(archive, ZipEndPart::End, 16, 4, 0x7fffffff)},
      {"a directory shorter than it says", withEndField(archive, ZipEndPart::End, 12, 4, 10)},
      // The locator and the Zip64 end record are read from outside input as well.
      {"a locator that points past the bytes", locator(std::uint64_t{1} << 62)},
      {"a locator whose offset wraps around", locator(~std::uint64_t{0})},
      {"a locator that points into the end record", locator(zip64.size() - 22)},
      {"a Zip64 end record without its signature",
       withEndField(zip64, ZipEndPart::Zip64End, 0, 4, 0x06064b51)},
      {"a Zip64 end record longer than the bytes before the locator", zip64Field(4, 45)},
      {"a Zip64 end record whose size wraps around", zip64Field(4, ~std::uint64_t{0} - 4)},
      {"more Zip64 entries than the directory holds", zip64Field(32, 3)},
      {"a Zip64 directory beyond its end record", zip64Field(48, zip64EndAt + 1)},
      {"a Zip64 directory offset that wraps around", zip64Field(48, ~std::uint64_t{0})},
      {"a Zip64 directory shorter than it says", zip64Field(40, 10)},
      // An unzipper that reads no Zip64 would take these.
      {"an end record that gives another count",
       withEndField(zip64, ZipEndPart::End, 8, 4, 0x00010001)},
      {"an end record that gives another directory size",
       withEndField(zip64, ZipEndPart::End, 12, 4, 10)},
      {"an end record that gives another directory offset",
       withEndField(zip64, ZipEndPart::End, 16, 4, 0)},
      {"a size deferred to a Zip64 field the record lacks",
       testing::withField(archive, 1, testing::ZipField::Size, 0xffffffffu,
                          testing::ZipHeader::Central)},
  };
  // Every case must read as no directory at all rather than a partial one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readCentralDirectory(c.bytes), std::nullopt);
  }
}

}  // namespace
}  // namespace quillmark
