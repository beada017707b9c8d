/*
 * Checks the release check end to end on archives built in memory by the zip builder. What it
 * accepts comes back as ReleaseContent, which holds the top folders with their files. What it
 * refuses throws BadReleaseError, and each case fixes the exact message. refusalOf and contentOf
 * turn either outcome into a value that can be compared, so a case that goes the wrong way fails
 * on a readable mismatch. The cases cover naming rules, the addon folder and toc rules, size and
 * entry bounds, agreement between local headers, descriptors and the central directory, and
 * streamed and Zip64 layouts, plus two archives read from fixture files.
 */
#include "ui/addon/release_zip.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/file_contents.hpp"
#include "tests/support/zip_builder.hpp"

namespace quillmark {
namespace {

using namespace std::string_literals;
using testing::buildZip;
using testing::withEndField;
using testing::withField;
using testing::withName;
using testing::withUtf8Flag;
using testing::ZipDescriptor;
using testing::ZipEnd;
using testing::ZipEndPart;
using testing::ZipEntry;
using testing::ZipField;
using testing::ZipHeader;
using testing::ZipLayout;
using testing::ZipMethod;

// Prepended to most archives so the required Quillmark/Quillmark.toc is present and a case fails
// only on its own entries. As entry 0 it also makes the next entry index 1 for withName and
// withField.
const ZipEntry kToc{"Quillmark/Quillmark.toc", "## Version: 1.2\n"};

// Returns the refusal's message, or the text (accepted) when the check passes. Every case then
// compares strings, and an accepted archive shows up as a plain mismatch.
std::string refusalOf(const std::string& archive) {
  try {
    checkReleaseZip(archive);
  } catch (const BadReleaseError& error) {
    return error.what();
  }
  return "(accepted)";
}

// The archive's content; a refusal fails the test with its message.
ReleaseContent contentOf(const std::string& archive) {
  try {
    return checkReleaseZip(archive);
  } catch (const BadReleaseError& error) {
    ADD_FAILURE() << error.what();
  }
  // Reached only after a refusal has already been recorded as a failure. The empty content then
  // also fails any comparison against real content.
  return {};
}

// Directory entries add no files and a doubled slash collapses. The __MACOSX folder and a
// .DS_Store at the top are dropped, while those deeper inside are kept. A top-level file named
// like an addon folder is listed as a folder with no files.
TEST(ReleaseZip, KeepsTopFoldersInFirstEntryOrderAndFilesInArchiveOrder) {
  std::string archive = buildZip({
      {"Quillmark_World/", ""},
      {"Quillmark/", ""},
      {"Quillmark/Core//Map.lua", "map", std::nullopt, ZipMethod::Deflate},
      kToc,
      {"Quillmark_World/Data/Zones.lua", "zones", std::nullopt, ZipMethod::Deflate},
      {"Quillmark_Extra", "top-level file of an own name"},
      {"__MACOSX/Quillmark/._Quillmark.toc", "resource fork"},
      {".DS_Store", "finder"},
      {"Quillmark/.DS_Store", "kept"},
      {"Quillmark/Art/__MACOSX/x", "kept too"},
      // Names that only look like what Windows reads otherwise, and text marked as UTF-8.
      {"Quillmark/Conquest.lua", "c"},
      {"Quillmark/COM10.lua", "c"},
      {"Quillmark/.hidden", "h"},
      {"Quillmark/Locales/Zoné.lua", "z"},
  });
  // Quillmark_World comes first because its directory entry precedes Quillmark's, even though
  // Quillmark's first file appears earlier. Within each folder, files keep archive order, so
  // Core/Map.lua precedes the toc.
  ReleaseContent expected{
      {"Quillmark_World", {{"Data/Zones.lua", "zones"}}},
      {"Quillmark",
       {{"Core/Map.lua", "map"},
        {"Quillmark.toc", "## Version: 1.2\n"},
        {".DS_Store", "kept"},
        {"Art/__MACOSX/x", "kept too"},
        {"Conquest.lua", "c"},
        {"COM10.lua", "c"},
        {".hidden", "h"},
        {"Locales/Zoné.lua", "z"}}},
      {"Quillmark_Extra", {}},
  };
  EXPECT_EQ(checkReleaseZip(archive), expected);
}

// Each case breaks a naming rule, lies outside the Quillmark folders, or leaves out the toc. Where
// two names clash, the message names the later entry.
TEST(ReleaseZip, RefusesUnsafeNamesForeignFoldersAndAMissingToc) {
  struct Case {
    std::string archive;
    std::string message;
  };
  // Puts kToc first so only the entries under test can cause the refusal. The last two cases call
  // buildZip directly because they leave out the toc on purpose.
  const auto zip = [](std::vector<ZipEntry> entries) {
    entries.insert(entries.begin(), kToc);
    return buildZip(entries);
  };
  const std::string unsafe = "The zip holds an unsafe path: ";
  // The NUL, code-page and overlong cases rewrite entry 1's stored name after building, and their
  // messages show the name as the check decoded it, not the raw stored bytes. The last two cases
  // show that a toc in a subfolder, in another addon folder or as a directory entry does not
  // count.
  const Case cases[] = {
      {zip({{"Quillmark/../../evil.lua", "x"}}), unsafe + "Quillmark/../../evil.lua"},
      {zip({{"Quillmark/./a.lua", "x"}}), unsafe + "Quillmark/./a.lua"},
      {zip({{"/Quillmark/a.lua", "x"}}), unsafe + "/Quillmark/a.lua"},
      {zip({{"C:Quillmark/a.lua", "x"}}), unsafe + "C:Quillmark/a.lua"},
      {zip({{"Quillmark\\a.lua", "x"}}), unsafe + "Quillmark\\a.lua"},
      // Windows drops trailing dots and blanks, which would make these a parent
      // or another entry's file.
      {zip({{"Quillmark/.. /a.lua", "x"}}), unsafe + "Quillmark/.. /a.lua"},
      {zip({{"Quillmark/.../a.lua", "x"}}), unsafe + "Quillmark/.../a.lua"},
      {zip({{"Quillmark/Core.lua", "x"}, {"Quillmark/Core.lua.", "y"}}),
       unsafe + "Quillmark/Core.lua."},
      {zip({{"Quillmark/Core.lua", "x"}, {"Quillmark/Core.lua ", "y"}}),
       unsafe + "Quillmark/Core.lua "},
      // A colon opens a stream of the file before it; devices are no files.
      {zip({{"Quillmark/Quillmark.toc::$DATA", "## Version: 9\n"}}),
       unsafe + "Quillmark/Quillmark.toc::$DATA"},
      {zip({{"Quillmark/CON", "x"}}), unsafe + "Quillmark/CON"},
      {zip({{"Quillmark/nul.lua", "x"}}), unsafe + "Quillmark/nul.lua"},
      {zip({{"Quillmark/Lpt\xC2\xB9 .tga", "x"}}), unsafe + "Quillmark/Lpt\xC2\xB9 .tga"},
      // Names that meet where letter case does not count, in any script.
      {zip({{"Quillmark/quillmark.TOC", "x"}}), unsafe + "Quillmark/quillmark.TOC"},
      {zip({{"Quillmark_World/a", "x"}, {"Quillmark_world/b", "y"}}), unsafe + "Quillmark_world/b"},
      {zip({{"Quillmark/\xEF\xBC\xA1.lua", "x"}, {"Quillmark/\xEF\xBD\x81.lua", "y"}}),
       unsafe + "Quillmark/\xEF\xBD\x81.lua"},  // fullwidth A and a
      {zip({{"Quillmark/\xD4\xB1.lua", "x"}, {"Quillmark/\xD5\xA1.lua", "y"}}),
       unsafe + "Quillmark/\xD5\xA1.lua"},  // Armenian Ayb
      // Names as they are stored, not as libzip translates them: a NUL (which it
      // reads as a blank), bytes of a code page (no UTF-8 flag), overlong UTF-8.
      {withName(zip({{"Quillmark/Core.luaX.exe", "x"}}), 1, "Quillmark/Core.lua\0.exe"s),
       unsafe + "Quillmark/Core.lua\xEF\xBF\xBD.exe"},
      {withName(zip({{"Quillmark/X.lua", "x"}}), 1, "Quillmark/\x82.lua"),
       unsafe + "Quillmark/\xEF\xBF\xBD.lua"},
      {withUtf8Flag(zip({{"Quillmark/Zon\xC3\xA9.lua", "x"}}), 1, false),
       unsafe + "Quillmark/Zon\xC3\xA9.lua"},
      {withUtf8Flag(
           withName(zip({{"Quillmark/XXXX/x.lua", "x"}}), 1, "Quillmark/\xC0\xAE\xC0\xAE/x.lua"), 1,
           true),
       unsafe + "Quillmark/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD/x.lua"},
      {zip({{"Quillmark/link", "/etc", testing::kZipSymlinkMode}}), unsafe + "Quillmark/link"},
      {zip({{"Quillmark/fifo", "", 0010644}}), unsafe + "Quillmark/fifo"},
      {zip({{"Other/a.lua", "x"}}), "The zip holds Other, which is not a Quillmark addon folder."},
      {zip({{"readme.txt", "x"}}),
       "The zip holds readme.txt, which is not a Quillmark addon folder."},
      {zip({{"Quillmark_/a", "x"}}),
       "The zip holds Quillmark_, which is not a Quillmark addon folder."},
      {zip({{"Fernwright/a", "x"}}),
       "The zip holds Fernwright, which is not a Quillmark addon folder."},
      {buildZip({{"Quillmark/Sub/Quillmark.toc", "x"}, {"Quillmark_World/Quillmark.toc", "y"}}),
       "The zip has no Quillmark/Quillmark.toc."},
      {buildZip({{"Quillmark/Quillmark.toc/", ""}}), "The zip has no Quillmark/Quillmark.toc."},
  };
  for (const Case& c : cases) {
    // Labels a failing case with the message it expected, since these cases carry no names.
    SCOPED_TRACE(c.message);
    EXPECT_EQ(refusalOf(c.archive), c.message);
  }
}

TEST(ReleaseZip, RefusesWhatCannotBeReadOrWouldUnpackBeyondTheBounds) {
  std::string plain = buildZip({kToc});
  // Dropping the last 10 bytes cuts into the 22-byte end record, so no end record can be found and
  // the bytes read as no zip at all.
  std::string truncated = plain.substr(0, plain.size() - 10);
  // Stored, so each packs exactly to its size; together they pass the 64 MiB bound.
  const std::string half((32u << 20) + 1, 'q');
  struct Case {
    std::string name;
    std::string archive;
    std::string reason;
  };
  // Each reason is wrapped in the same prefix at the comparison below. The two stored entries of
  // 32 MiB plus one byte add up to 64 MiB plus 2 bytes even before the toc is counted.
  const Case cases[] = {
      {"not a zip", "PK\x03\x04 no more", "Not a zip archive"},
      {"empty", "", "Not a zip archive"},
      {"truncated", truncated, "Not a zip archive"},
      {"bzip2", buildZip({kToc, {"Quillmark/a.lua", "x", {}, ZipMethod::Bzip2}}),
       "Quillmark/a.lua is packed with a method other than store or deflate"},
      {"declares 4 GiB", withField(plain, 0, ZipField::Size, 0xfffffff0u),
       "it unpacks to more than 64 MiB"},
      {"unpacks to more than the bound",
       buildZip({kToc, {"Quillmark/a", half}, {"Quillmark/b", half}}),
       "it unpacks to more than 64 MiB"},
      {"declares fewer bytes than it holds", withField(plain, 0, ZipField::Size, 3),
       "Quillmark/Quillmark.toc is longer than it says"},
      {"declares more bytes than it holds",
       withField(buildZip({kToc, {"Quillmark/a", "abc", {}, ZipMethod::Deflate}}), 1,
                 ZipField::Size, 5),
       "Quillmark/a is shorter than it says"},
      // Any number of such entries would pass a bound on the ratio of larger ones only.
      {"1 MiB of zeros",
       buildZip({kToc, {"Quillmark/zeros", std::string(1u << 20, '\0'), {}, ZipMethod::Deflate}}),
       "Quillmark/zeros is packed more than 100 times"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message = refusalOf(c.archive);
    EXPECT_EQ(message, "The download is not a readable zip (" + c.reason + ").");
  }

  // kToc plus kMaxReleaseEntries empty directory entries is one entry over the limit. Directory
  // entries keep the archive small, so only the count can trip, and the expected text ties the
  // limit to 10000.
  std::vector<ZipEntry> many{kToc};
  for (std::size_t i = 0; i < kMaxReleaseEntries; ++i) {
    many.push_back({"Quillmark/d" + std::to_string(i) + "/", ""});
  }
  EXPECT_EQ(refusalOf(buildZip(many)),
            "The download is not a readable zip (more than 10000 entries).");
}

// What a streaming unzipper reads, each entry's local header and data
// descriptor, says what the central directory says.
TEST(ReleaseZip, RefusesALocalHeaderOrDescriptorThatDisagreesWithTheDirectory) {
  // Two stored entries. withField with entry 0 below rewrites fields of the toc, whose expected
  // message is header.
  const std::string plain = buildZip({kToc, {"Quillmark/a.lua", "return 1\n"}});
  // Builds both entries deflated, each with its own layout, so a case can give the toc a streamed
  // or Zip64 form and leave the second entry plain, or the reverse.
  const auto laidOut = [](ZipLayout toc, ZipLayout next = {}) {
    return buildZip({{kToc.name, kToc.data, {}, ZipMethod::Deflate, toc},
                     {"Quillmark/a.lua", "return 1\n", {}, ZipMethod::Deflate, next}});
  };
  // Flag bit 3, with a data descriptor that carries its signature after the data.
  const ZipLayout streamed{.descriptor = ZipDescriptor::Signed};
  const ZipLayout zip64{.zip64Local = true, .zip64Central = true};
  const std::string header = "the local header of Quillmark/Quillmark.toc";
  const std::string descriptor = "the data descriptor of Quillmark/Quillmark.toc";
  struct Case {
    std::string name;
    std::string archive;
    std::string what;  // what does not match the central directory
  };
  // Rewriting a ZipHeader::Central field of a streamed entry leaves its local header and
  // descriptor unchanged, so the descriptor is what the check reports. The offset cases point a
  // record at 0x7fffffff, at 2^62 or near the end of the bytes. The packed-size cases run the data
  // into the directory or around past it.
  const Case cases[] = {
      {"another name",
       withName(buildZip({kToc, {"Quillmark/evil", "x"}}), 1, "../../evil.lua", ZipHeader::Local),
       "the local header of Quillmark/evil"},
      {"another size", withField(plain, 0, ZipField::Size, 3, ZipHeader::Local), header},
      {"another method", withField(plain, 0, ZipField::Method, 8, ZipHeader::Local), header},
      // Under flag bit 3 a field may be zero, but one that is given must be right.
      {"a streamed entry's size that is given and wrong",
       withField(laidOut({.descriptor = ZipDescriptor::Signed, .localSize = true}), 0,
                 ZipField::Size, 3, ZipHeader::Local),
       header},
      {"a streamed entry's CRC that is given and wrong",
       withField(laidOut(streamed), 0, ZipField::Crc, 1, ZipHeader::Local), header},
      {"a descriptor with another size",
       withField(laidOut(streamed), 0, ZipField::Size, 3, ZipHeader::Central), descriptor},
      {"a descriptor without its signature with another CRC",
       withField(laidOut({.descriptor = ZipDescriptor::Unsigned}), 0, ZipField::Crc, 1,
                 ZipHeader::Central),
       descriptor},
      {"a Zip64 descriptor with another size",
       withField(laidOut({.descriptor = ZipDescriptor::Signed, .zip64Local = true}), 0,
                 ZipField::Size, 3, ZipHeader::Central),
       descriptor},
      {"no descriptor before the next entry", laidOut({.descriptor = ZipDescriptor::Missing}),
       descriptor},
      {"no descriptor before the directory",
       laidOut({}, {.descriptor = ZipDescriptor::Missing}),
       "the data descriptor of Quillmark/a.lua"},
      {"another size in the local Zip64 field",
       withField(laidOut({.zip64Local = true}), 0, ZipField::Size, 3, ZipHeader::Local), header},
      {"a local size deferred to a Zip64 field it lacks",
       withField(plain, 0, ZipField::Size, 0xffffffffu, ZipHeader::Local), header},
      // Offsets and lengths that lead outside the bytes before the directory.
      {"a local header beyond the directory",
       withField(plain, 0, ZipField::LocalOffset, 0x7fffffff, ZipHeader::Central), header},
      {"a local header that runs past the end",
       withField(plain, 1, ZipField::LocalOffset, plain.size() - 10, ZipHeader::Central),
       "the local header of Quillmark/a.lua"},
      {"data that runs into the directory", withField(plain, 0, ZipField::PackedSize, 0xfffffff0u),
       header},
      {"a Zip64 offset far beyond the bytes",
       withField(laidOut(zip64), 0, ZipField::LocalOffset, std::uint64_t{1} << 62,
                 ZipHeader::Central),
       header},
      {"a Zip64 packed size that wraps around",
       withField(laidOut(zip64), 0, ZipField::PackedSize, ~std::uint64_t{0} - 8), header},
  };
  // Each case names the first record whose local bytes disagree, in the same wording as the other
  // unreadable-zip refusals.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusalOf(c.archive), "The download is not a readable zip (" + c.what +
                                        " does not match the central directory).");
  }
}

// The entries of a streaming or Zip64 writer, and an archive that a Zip64
// writer closes with the Zip64 end records, unpack as libzip's own do.
TEST(ReleaseZip, ReadsStreamedAndZip64ArchivesAsPlainOnes) {
  const std::string map = "local Map = {}\nreturn Map\n";
  // The length is passed so the embedded NUL bytes stay in the string.
  const std::string logo = std::string("\0\x01\x02TRUEVISION-XFILE.\0", 22);
  // Applies one layout to every file entry and leaves the directory entry plain. The end argument
  // chooses between the classic and the Zip64 end records.
  const auto archive = [&](ZipLayout layout, ZipEnd end = ZipEnd::Classic) {
    return buildZip(
        {
            {kToc.name, kToc.data, {}, ZipMethod::Deflate, layout},
            {"Quillmark/Core/", ""},
            {"Quillmark/Core/Map.lua", map, {}, ZipMethod::Deflate, layout},
            {"Quillmark/Art/Logo.tga", logo, {}, ZipMethod::Store, layout},
            {"Quillmark/Empty.lua", "", {}, ZipMethod::Store, layout},
        },
        end);
  };
  // Core/ adds no file, and Empty.lua is kept with no data.
  const ReleaseContent expected{{"Quillmark",
                                 {{"Quillmark.toc", kToc.data},
                                  {"Core/Map.lua", map},
                                  {"Art/Logo.tga", logo},
                                  {"Empty.lua", ""}}}};
  // The default layout is read first, so a failure in the cases below points at the layout rather
  // than the content.
  ASSERT_EQ(contentOf(archive({})), expected);
  struct Case {
    std::string name;
    ZipLayout layout;
    // Defaults to the classic end record, so most cases give only a layout.
    ZipEnd end = ZipEnd::Classic;
  };
  const Case cases[] = {
      {"descriptor", {.descriptor = ZipDescriptor::Signed}},
      {"descriptor without its signature", {.descriptor = ZipDescriptor::Unsigned}},
      // Info-ZIP into a pipe: the local header gives the size, not the CRC.
      {"descriptor, the size also in the local header",
       {.descriptor = ZipDescriptor::Signed, .localSize = true}},
      // The local header asks for a newer version than the central record.
      {"Zip64 local header", {.zip64Local = true}},
      {"Zip64 central record", {.zip64Central = true}},
      {"Zip64 local header and descriptor",
       {.descriptor = ZipDescriptor::Signed, .zip64Local = true}},
      {"Zip64 descriptor without its signature, the size also in the local header",
       {.descriptor = ZipDescriptor::Unsigned, .localSize = true, .zip64Local = true}},
      {"Zip64 everywhere, streamed",
       {.descriptor = ZipDescriptor::Signed, .zip64Local = true, .zip64Central = true}},
      {"Zip64 end records", {}, ZipEnd::Zip64},
      {"Zip64 everywhere, streamed, with the Zip64 end records",
       {.descriptor = ZipDescriptor::Signed, .zip64Local = true, .zip64Central = true},
       ZipEnd::Zip64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(contentOf(archive(c.layout, c.end)), expected);
  }
}

// Where the end record defers to the Zip64 end record, the directory is where
// that record says, and it is found through its locator. Values that both give
// must agree: libzip takes the Zip64 record's, an unzipper that knows no Zip64
// the end record's, and the two would read two directories.
TEST(ReleaseZip, RefusesZip64EndRecordsThatDoNotLeadToTheOneDirectory) {
  // Two entries under Zip64 end records. The assertion below shows the archive reads before each
  // case corrupts one of its end fields.
  const std::string zip64 = buildZip({kToc, {"Quillmark/a.lua", "return 1\n"}}, ZipEnd::Zip64);
  ASSERT_EQ(contentOf(zip64).size(), 1u);
  struct Case {
    std::string name;
    std::string archive;
  };
  // Each case writes one field, given as the part, the byte offset within it, the width and the
  // value. The fields are the locator's 8-byte offset at byte 8, the Zip64 record's 4-byte
  // signature, and, in the end record, the two 2-byte counts at byte 8 or the directory offset at
  // byte 16.
  const Case cases[] = {
      {"a locator that points past the bytes",
       withEndField(zip64, ZipEndPart::Zip64Locator, 8, 8, std::uint64_t{1} << 62)},
      {"a Zip64 end record without its signature",
       withEndField(zip64, ZipEndPart::Zip64End, 0, 4, 0)},
      {"an end record that gives another count than the Zip64 one",
       withEndField(zip64, ZipEndPart::End, 8, 4, 0x00010001)},
      {"an end record that gives another directory offset than the Zip64 one",
       withEndField(zip64, ZipEndPart::End, 16, 4, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All four end in the same reason, so the test shows only that each one is refused.
    EXPECT_EQ(refusalOf(c.archive),
              "The download is not a readable zip (Zip archive inconsistent).");
  }
}

// Info-ZIP's zip into a pipe (streamed entries) and into a file with Zip64
// forced (Zip64 extra fields and end records); see the fixtures' README.
TEST(ReleaseZip, ReadsWhatInfoZipWrites) {
  // Both fixtures must unpack to these two files; Core/Map.lua is listed first because content
  // keeps archive order.
  const ReleaseContent expected{
      {"Quillmark",
       {{"Core/Map.lua",
         "-- Zones the map knows, by their map id.\n"
         "local Map = {}\n"
         "Map.zones = { [1] = \"Durotar\", [12] = \"Elwynn Forest\", [14] = \"Arathi Highlands\" "
         "}\n"
         "function Map.name(id)\n"
         "  return Map.zones[id] or \"Unknown\"\n"
         "end\n"
         "return Map\n"},
        {"Quillmark.toc",
         "## Interface: 110002\n## Title: Quillmark\n## Version: 1.2\n\nCore/Map.lua\n"}}}};
  for (const char* fixture : {"zip-into-pipe.zip", "zip-forced-zip64.zip"}) {
    SCOPED_TRACE(fixture);
    const std::string archive = testing::readAll(
        std::string(QUILLMARK_SOURCE_DIR "/tests/testdata/release_zip/") + fixture);
    // An empty read fails here instead of being compared as content below.
    ASSERT_FALSE(archive.empty());
    EXPECT_EQ(contentOf(archive), expected);
  }
}

TEST(ReleaseZip, AcceptsADeflatedEntryThatPacksWellBelowTheBound) {
  std::string text;
  // Multiplying by 7919 modulo 100003 scatters the numbers, so the text repeats too little for
  // deflate to pack it 100 times.
  for (int i = 0; i < 40000; ++i) text += "{" + std::to_string(i * 7919 % 100003) + "},";
  ReleaseContent content =
      checkReleaseZip(buildZip({kToc, {"Quillmark/Data.lua", text, {}, ZipMethod::Deflate}}));
  ASSERT_EQ(content.size(), 1u);
  // The toc and Data.lua, in archive order, so index 1 is the data file.
  ASSERT_EQ(content[0].files.size(), 2u);
  EXPECT_EQ(content[0].files[1].data, text);
}

}  // namespace
}  // namespace quillmark
