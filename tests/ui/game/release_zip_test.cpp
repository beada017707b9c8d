/*
 * Checks checkReleaseZip, which reads a downloaded zip into a list of top-level folders with their
 * files, or refuses it with a BadReleaseError whose text the tests compare in full. Archives come
 * from buildZip in the test support. withName, withField and withUtf8Flag then rewrite one entry's
 * stored name, a header field or the UTF-8 flag, so the checker meets bytes the builder would not
 * write. The first test fixes which entries are kept and in what order. The second covers the
 * names and folders refused, the third the archives that cannot be read or would unpack past the
 * bounds, and the last a large deflated entry that passes.
 */
#include "ui/game/release_zip.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/zip_builder.hpp"
#include "ui/service/errors.hpp"

namespace quillmark {
namespace {

using namespace std::string_literals;
using testing::buildZip;
using testing::withField;
using testing::withName;
using testing::withUtf8Flag;
using testing::ZipEntry;
using testing::ZipField;
using testing::ZipHeader;
using testing::ZipMethod;

// The refusing cases other than the missing-toc ones put this entry first, so the only fault left
// is the one the case adds. It also means withName and withField index 1 to reach the case's own
// entry.
const ZipEntry kToc{"Quillmark/Quillmark.toc", "## Version: 1.2\n"};

// Turns the outcome into one comparable string: the refusal text, or "(accepted)" when
// checkReleaseZip returns. A case that should fail but passes then shows as a plain mismatch. An
// exception of any other type still escapes and fails the test.
std::string refusalOf(const std::string& archive) {
  try {
    checkReleaseZip(archive);
  } catch (const BadReleaseError& error) {
    return error.what();
  }
  return "(accepted)";
}

// Mixes kept entries with ones the checker drops, so the expected content below shows both the
// filtering and the ordering at once.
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
  // Quillmark_World comes first because its directory entry is the archive's first entry, though
  // its only file comes later. Directory entries give no files, and Core//Map.lua comes out as
  // Core/Map.lua. The top-level __MACOSX and .DS_Store entries are dropped, while the same names
  // deeper inside Quillmark stay. The top-level file Quillmark_Extra shows up as a folder with no
  // files.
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

// Each case expects one exact message, and the unsafe-path ones echo the name as the checker reads
// it. So a stored NUL, a code-page byte or an overlong sequence appears as the bytes the checker
// puts in their place, while UTF-8 bytes under a cleared flag appear unchanged.
TEST(ReleaseZip, RefusesUnsafeNamesForeignFoldersAndAMissingToc) {
  struct Case {
    std::string archive;
    std::string message;
  };
  // Prepending kToc lets the toc check pass, so each case's own entry sits at index 1 and the
  // refusal comes from that entry alone.
  const auto zip = [](std::vector<ZipEntry> entries) {
    entries.insert(entries.begin(), kToc);
    return buildZip(entries);
  };
  const std::string unsafe = "The zip holds an unsafe path: ";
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
  // SCOPED_TRACE carries the expected message into any failure report, so a broken case is named.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(refusalOf(c.archive), c.message);
  }
}

// Every reason is wrapped in the same sentence, so only the text inside the parentheses differs.
// The bounds at work are 64 MiB unpacked in total, kMaxReleaseEntries entries, and a packing ratio
// of 100 for each entry.
TEST(ReleaseZip, RefusesWhatCannotBeReadOrWouldUnpackBeyondTheBounds) {
  std::string plain = buildZip({kToc});
  // Cutting the last 10 bytes damages the end record a zip reader looks for first, so the archive
  // reads as no zip at all.
  std::string truncated = plain.substr(0, plain.size() - 10);
  // Stored, so each packs exactly to its size; together they pass the 64 MiB bound.
  const std::string half((32u << 20) + 1, 'q');
  struct Case {
    std::string name;
    std::string archive;
    std::string reason;
  };
  // In the bound case, the two stored entries come to 2 × (33554432 + 1) = 67108866 bytes, which
  // is 2 past 64 MiB before the toc is counted. The declared-size cases change only the
  // directory's size field, so the data itself is what the checker finds too long or too short.
  const Case cases[] = {
      {"not a zip", "PK\x03\x04 no more", "Not a zip archive"},
      {"empty", "", "Not a zip archive"},
      {"truncated", truncated, "Not a zip archive"},
      {"bzip2", buildZip({kToc, {"Quillmark/a.lua", "x", {}, ZipMethod::Bzip2}}),
       "Quillmark/a.lua is packed with a method other than store or deflate"},
      // Local headers, which a streaming unzipper reads, say what the directory says.
      {"another name in the local header",
       withName(buildZip({kToc, {"Quillmark/evil", "x"}}), 1, "../../evil.lua", ZipHeader::Local),
       "Zip archive inconsistent"},
      {"another size in the local header",
       withField(plain, 0, ZipField::Size, 3, ZipHeader::Local),
       "Zip archive inconsistent"},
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
    // The case holds only the reason, and the surrounding sentence is added here.
    EXPECT_EQ(message, "The download is not a readable zip (" + c.reason + ").");
  }

  // kToc plus kMaxReleaseEntries directory entries makes one entry more than the bound. Directory
  // entries carry no bytes, so only the count can refuse this archive.
  std::vector<ZipEntry> many{kToc};
  for (std::size_t i = 0; i < kMaxReleaseEntries; ++i) {
    many.push_back({"Quillmark/d" + std::to_string(i) + "/", ""});
  }
  EXPECT_EQ(refusalOf(buildZip(many)),
            "The download is not a readable zip (more than 10000 entries).");
}

// Builds 40000 short items that differ from one another, so the entry's packing ratio stays well
// under 100. The entry must then come back byte for byte.
TEST(ReleaseZip, AcceptsADeflatedEntryThatPacksWellBelowTheBound) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "{" + std::to_string(i * 7919 % 100003) + "},";
  ReleaseContent content =
      checkReleaseZip(buildZip({kToc, {"Quillmark/Data.lua", text, {}, ZipMethod::Deflate}}));
  // There is one folder, holding the toc at index 0 and Data.lua at index 1, in archive order.
  ASSERT_EQ(content.size(), 1u);
  ASSERT_EQ(content[0].files.size(), 2u);
  EXPECT_EQ(content[0].files[1].data, text);
}

}  // namespace
}  // namespace quillmark
