/*
 * Checks the path helpers on both Windows and POSIX forms: which separator a path uses, joining
 * parts onto a base, splitting into segments, the base name and parent, the folded comparison key,
 * and segments relative to a base.
 */
#include "ui/text/paths.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(Paths, SeparatorOfWindowsAndPosixPaths) {
  struct Case {
    const char* path;
    char separator;
  };
  // A drive prefix picks backslash even with forward slashes. Otherwise a backslash with no
  // forward slash picks backslash, and every other path, empty included, picks '/'.
  const Case cases[] = {
      {"C:/Games", '\\'},          {"c:", '\\'},          {"D:\\World of Warcraft", '\\'},
      {"Games\\wow", '\\'},        {"/home/p/wow", '/'},  {"a\\b/c", '/'},
      {"relative", '/'},           {"", '/'},
  };
  for (const auto& c : cases) EXPECT_EQ(pathSeparatorOf(c.path), c.separator) << c.path;
}

TEST(Paths, JoinUsesTheBaseSeparatorAndTrimsParts) {
  struct Case {
    std::string joined;
    const char* expected;
  };
  // Separators of either kind are trimmed from each part and empty parts drop out. A bare drive
  // such as "D:" still gets its separator.
  const Case cases[] = {
      {joinPath("C:\\Games\\", "WTF", "Account"), "C:\\Games\\WTF\\Account"},
      {joinPath("C:\\Games", "/a//b/", "c"), "C:\\Games\\a\\b\\c"},
      {joinPath("/home/p/wow/", "\\WTF\\\\Account\\"), "/home/p/wow/WTF/Account"},
      {joinPath("/", "etc"), "/etc"},
      {joinPath("base", "", "//", "x"), "base/x"},
      {joinPath("C:\\", "Games"), "C:\\Games"},
      {joinPath("D:", "x"), "D:\\x"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.joined, c.expected);
}

TEST(Paths, SegmentsAndBaseName) {
  EXPECT_EQ(pathSegments("C:\\Games//wow\\\\WTF\\"),
            (std::vector<std::string>{"C:", "Games", "wow", "WTF"}));
  EXPECT_EQ(pathSegments("/"), std::vector<std::string>{});
  EXPECT_EQ(baseName("/a/b/Quillmark.lua"), "Quillmark.lua");
  EXPECT_EQ(baseName("C:\\a\\b\\"), "b");
  EXPECT_EQ(baseName("//"), "");
}

TEST(Paths, ParentPath) {
  struct Case {
    const char* path;
    const char* parent;
  };
  // A root stays itself and a single relative segment is its own parent. The parent is written
  // with the path's own separator, so "C:/x/" gives "C:\\".
  const Case cases[] = {
      {"/a/b/c", "/a/b"},     {"/a/b/", "/a"},   {"/a", "/"},          {"/", "/"},
      {"a", "a"},             {"a/b", "a"},      {"C:\\Games\\wow", "C:\\Games"},
      {"C:\\Games", "C:\\"},  {"C:\\", "C:\\"},  {"C:/x/", "C:\\"},   {"x\\y\\", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(parentPath(c.path), c.parent) << c.path;
}

TEST(Paths, KeyFoldsCaseAndSeparators) {
  EXPECT_EQ(pathKey("C:\\Games\\World of Warcraft\\"), "c:/games/world of warcraft");
  EXPECT_EQ(pathKey("C:\\Games\\WoW\\", LetterCase::Keep), "C:/Games/WoW");
  EXPECT_EQ(pathKey("/Home/ÄRGER/Ōkami"), "/home/ärger/ōkami");
  EXPECT_EQ(pathKey("///"), "");
}

TEST(Paths, RelativeSegmentsBelowABase) {
  using Segments = std::vector<std::string>;
  EXPECT_EQ(relativeSegments("C:\\Games\\WoW\\WTF\\Account\\X", "c:/games/wow"),
            (Segments{"WTF", "Account", "X"}));
  EXPECT_EQ(relativeSegments("/g/wow/", "/g/wow"), Segments{});
  // Segments are compared whole, so "wowx" is not below "wow" even though its text starts with it.
  EXPECT_EQ(relativeSegments("/g/wowx/a", "/g/wow"), std::nullopt);
  EXPECT_EQ(relativeSegments("/g", "/g/wow"), std::nullopt);
  EXPECT_EQ(relativeSegments("/G/Wow/Ärger", "/g/WOW"), Segments{"Ärger"});
}

}  // namespace
}  // namespace quillmark
