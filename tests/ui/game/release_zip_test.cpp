#include "ui/game/release_zip.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/zip_builder.hpp"
#include "ui/service/errors.hpp"

namespace quillmark {
namespace {

using testing::buildZip;
using testing::ZipEntry;

const ZipEntry kToc{"Quillmark/Quillmark.toc", "## Version: 1.2\n"};

std::string refusalOf(const std::string& archive) {
  try {
    checkReleaseZip(archive);
  } catch (const BadReleaseError& error) {
    return error.what();
  }
  return "(accepted)";
}

TEST(ReleaseZip, KeepsTopFoldersInFirstEntryOrderAndFilesInArchiveOrder) {
  std::string archive = buildZip({
      {"Quillmark_World/", ""},
      {"Quillmark/", ""},
      {"Quillmark/Core//Map.lua", "map", std::nullopt, true},
      kToc,
      {"Quillmark_World/Data/Zones.lua", "zones", std::nullopt, true},
      {"Quillmark_Extra", "top-level file of an own name"},
      {"__MACOSX/Quillmark/._Quillmark.toc", "resource fork"},
      {".DS_Store", "finder"},
      {"Quillmark/.DS_Store", "kept"},
      {"Quillmark/Art/__MACOSX/x", "kept too"},
  });
  ReleaseContent expected{
      {"Quillmark_World", {{"Data/Zones.lua", "zones"}}},
      {"Quillmark",
       {{"Core/Map.lua", "map"},
        {"Quillmark.toc", "## Version: 1.2\n"},
        {".DS_Store", "kept"},
        {"Art/__MACOSX/x", "kept too"}}},
      {"Quillmark_Extra", {}},
  };
  EXPECT_EQ(checkReleaseZip(archive), expected);
}

TEST(ReleaseZip, RefusesUnsafeNamesForeignFoldersAndAMissingToc) {
  struct Case {
    std::vector<ZipEntry> entries;
    std::string message;
  };
  const std::string unsafe = "The zip holds an unsafe path: ";
  const Case cases[] = {
      {{kToc, {"Quillmark/../../evil.lua", "x"}}, unsafe + "Quillmark/../../evil.lua"},
      {{kToc, {"Quillmark/./a.lua", "x"}}, unsafe + "Quillmark/./a.lua"},
      {{kToc, {"/Quillmark/a.lua", "x"}}, unsafe + "/Quillmark/a.lua"},
      {{kToc, {"C:Quillmark/a.lua", "x"}}, unsafe + "C:Quillmark/a.lua"},
      {{kToc, {"Quillmark\\a.lua", "x"}}, unsafe + "Quillmark\\a.lua"},
      // Windows drops trailing dots and blanks, which would make these a parent.
      {{kToc, {"Quillmark/.. /a.lua", "x"}}, unsafe + "Quillmark/.. /a.lua"},
      {{kToc, {"Quillmark/.../a.lua", "x"}}, unsafe + "Quillmark/.../a.lua"},
      // Names that meet where letter case does not count.
      {{kToc, {"Quillmark/quillmark.TOC", "x"}}, unsafe + "Quillmark/quillmark.TOC"},
      {{kToc, {"Quillmark_World/a", "x"}, {"Quillmark_world/b", "y"}},
       unsafe + "Quillmark_world/b"},
      {{kToc, {"Quillmark/link", "/etc", testing::kZipSymlinkMode}}, unsafe + "Quillmark/link"},
      {{kToc, {"Quillmark/fifo", "", 0010644}}, unsafe + "Quillmark/fifo"},
      {{kToc, {"Other/a.lua", "x"}}, "The zip holds Other, which is not a Quillmark addon folder."},
      {{kToc, {"readme.txt", "x"}},
       "The zip holds readme.txt, which is not a Quillmark addon folder."},
      {{kToc, {"Quillmark_/a", "x"}},
       "The zip holds Quillmark_, which is not a Quillmark addon folder."},
      {{kToc, {"Fernwright/a", "x"}},
       "The zip holds Fernwright, which is not a Quillmark addon folder."},
      {{{"Quillmark/Sub/Quillmark.toc", "x"}, {"Quillmark_World/Quillmark.toc", "y"}},
       "The zip has no Quillmark/Quillmark.toc."},
      {{{"Quillmark/Quillmark.toc/", ""}}, "The zip has no Quillmark/Quillmark.toc."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(refusalOf(buildZip(c.entries)), c.message);
  }
}

TEST(ReleaseZip, RefusesWhatCannotBeReadOrWouldUnpackBeyondTheBounds) {
  std::string plain = buildZip({kToc});
  std::string truncated = plain.substr(0, plain.size() - 10);
  struct Case {
    std::string name;
    std::string archive;
    std::string reason;
  };
  const Case cases[] = {
      {"not a zip", "PK\x03\x04 no more", "Not a zip archive"},
      {"truncated", truncated, "Not a zip archive"},
      {"declares 4 GiB", testing::withDeclaredSize(plain, 0xfffffff0u),
       "it unpacks to more than 512 MiB"},
      {"declares fewer bytes than it holds", testing::withDeclaredSize(plain, 3), ""},
      {"a bomb", buildZip({kToc, {"Quillmark/zeros", std::string(2u << 20, '\0'), {}, true}}),
       "Quillmark/zeros is packed more than 100 times"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message = refusalOf(c.archive);
    EXPECT_TRUE(message.starts_with("The download is not a readable zip (")) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }

  std::vector<ZipEntry> many{kToc};
  for (std::size_t i = 0; i < kMaxReleaseEntries; ++i) {
    many.push_back({"Quillmark/d" + std::to_string(i) + "/", ""});
  }
  // An empty source reads as an archive without entries.
  EXPECT_EQ(refusalOf(""), "The zip has no Quillmark/Quillmark.toc.");
  EXPECT_EQ(refusalOf(buildZip(many)),
            "The download is not a readable zip (more than 10000 entries).");
}

TEST(ReleaseZip, AcceptsADeflatedEntryThatPacksWellBelowTheBound) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "{" + std::to_string(i * 7919 % 100003) + "},";
  ReleaseContent content = checkReleaseZip(buildZip({kToc, {"Quillmark/Data.lua", text, {}, true}}));
  ASSERT_EQ(content.size(), 1u);
  ASSERT_EQ(content[0].files.size(), 2u);
  EXPECT_EQ(content[0].files[1].data, text);
}

}  // namespace
}  // namespace quillmark
