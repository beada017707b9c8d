/*
 * Tests the path matching behind the file scopes. matchPathPattern compares a path with a pattern
 * part by part, cleanPathParts refuses any path that is not clean and absolute, and
 * pathWithinFolder checks containment by whole parts. Windows style accepts either separator and
 * ignores letter case, while POSIX style is case-sensitive and treats a backslash as an ordinary
 * character.
 */
#include "config/path_pattern.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillmark {
namespace {

constexpr PathStyle kPosix = PathStyle::Posix;
constexpr PathStyle kWindows = PathStyle::Windows;

// A star matches any run of characters within one part, even an empty one, so __ matches _*_. A
// trailing ** needs at least one part below the folder, so the folder itself does not match.
TEST(PathPattern, MatchesByPartsWithStarsAndDoubleStars) {
  struct Case {
    const char* pattern;
    std::string path;
    PathStyle style;
    bool matches;
  };
  const std::string root = "/Applications/World of Warcraft";
  // Drive letters must match. A pattern in one path style never matches a path in the other, even
  // with the same names: a rootless backslash path on Windows fails, and so does a drive-letter
  // pattern on POSIX.
  const Case cases[] = {
      {"/Applications/World of Warcraft/_*_", root + "/_classic_era_", kPosix, true},
      {"/Applications/World of Warcraft/_*_", root + "/__", kPosix, true},
      {"/Applications/World of Warcraft/_*_", root + "/Data", kPosix, false},
      // A star stays inside its part.
      {"/Applications/World of Warcraft/_*_/WTF", root + "/_a_/b_/WTF", kPosix, false},
      // ** is everything below the folder, never the folder itself.
      {"/Applications/World of Warcraft/**", root, kPosix, false},
      {"/Applications/World of Warcraft/**", root + "/a", kPosix, true},
      {"/Applications/World of Warcraft/**", root + "/a/.quillmark-staging/c", kPosix, true},
      {"/Applications/World of Warcraft/_*_/Interface/**", root + "/_x_/Interface", kPosix, false},
      // Letter case counts on POSIX, and a backslash is an ordinary character.
      {"/Applications/World of Warcraft/**", "/applications/World of Warcraft/a", kPosix, false},
      {"/Applications/World of Warcraft/_*_", root + "/_a\\b_", kPosix, true},
      {"/Applications/World of Warcraft/**", "/Applications\\World of Warcraft\\a", kPosix, false},
      // Windows: either separator, any letter case, drive letters.
      {"C:/Program Files/World of Warcraft/_*_/Interface/**",
       "C:\\Program Files\\World of Warcraft\\_retail_\\Interface\\AddOns", kWindows, true},
      {"C:/Program Files/World of Warcraft/_*_/Interface/**",
       "c:\\program files\\WORLD OF WARCRAFT\\_Retail_\\interface\\AddOns", kWindows, true},
      {"C:/Program Files/World of Warcraft/_*_/Interface/**",
       "C:/Program Files\\World of Warcraft/_retail_\\Interface/a\\b", kWindows, true},
      {"C:/Program Files/World of Warcraft/_*_/Interface/**",
       "D:\\Program Files\\World of Warcraft\\_retail_\\Interface\\a", kWindows, false},
      // A pattern of one system never matches a path of the other.
      {"/Applications/World of Warcraft", "C:\\Applications\\World of Warcraft", kWindows, false},
      {"/Applications/World of Warcraft", "\\Applications\\World of Warcraft", kWindows, false},
      {"C:/Program Files/World of Warcraft", "C:/Program Files/World of Warcraft", kPosix, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchPathPattern(c.pattern, c.path, c.style), c.matches)
        << c.pattern << " ~ " << c.path;
  }
}

TEST(PathPattern, PathsThatAreNotCleanAndAbsoluteNeverMatch) {
  using namespace std::string_literals;
  struct Case {
    std::string path;
    PathStyle style;
  };
  const Case cases[] = {
      {"/Games/wow/Interface/../WTF/Config.wtf", kPosix},
      {"/Games/wow/Interface/./AddOns", kPosix},
      {"/Games/wow/Interface/..", kPosix},
      {"/Games/wow//Interface/AddOns", kPosix},
      {"/Games/wow/Interface/AddOns/", kPosix},
      {"Games/wow/Interface/AddOns", kPosix},
      {"/Games/wow/Interface\0/x"s, kPosix},
      {"C:\\Games\\wow\\Interface\\..\\WTF", kWindows},
      {"C:\\Games\\wow\\Interface/../WTF", kWindows},
      // Windows drops trailing dots and spaces, so these climb as ".." does.
      {"C:\\Games\\wow\\Interface\\...\\WTF", kWindows},
      {"C:\\Games\\wow\\Interface\\. .\\WTF", kWindows},
      {"C:Games\\wow\\Interface\\AddOns", kWindows},
      {"\\\\?\\C:\\Games\\wow\\Interface\\AddOns", kWindows},
  };
  // Each path is tried against patterns in both styles and against a parent folder in its own
  // style, so none of the three entry points lets it through.
  for (const auto& c : cases) {
    EXPECT_FALSE(cleanPathParts(c.path, c.style)) << c.path;
    EXPECT_FALSE(matchPathPattern("/Games/wow/**", c.path, c.style)) << c.path;
    EXPECT_FALSE(matchPathPattern("C:/Games/wow/**", c.path, c.style)) << c.path;
    EXPECT_FALSE(pathWithinFolder(c.path, c.style == kPosix ? "/Games" : "C:\\Games", c.style))
        << c.path;
  }
}

// Containment compares whole parts: wow2 is not inside wow, a parent is not inside its child, and
// / contains /x. A path equal to the folder counts as within, unlike a ** pattern. Windows
// compares drive letters and names without regard to case or separator.
TEST(PathPattern, WithinFolderComparesWholeParts) {
  struct Case {
    const char* path;
    const char* folder;
    PathStyle style;
    bool within;
  };
  const Case cases[] = {
      {"/home/p/wow", "/home/p/wow", kPosix, true},
      {"/home/p/wow/_retail_/WTF/Config.wtf", "/home/p/wow", kPosix, true},
      {"/home/p/wow2/x", "/home/p/wow", kPosix, false},
      {"/home/p", "/home/p/wow", kPosix, false},
      {"/home/p/WOW/x", "/home/p/wow", kPosix, false},
      {"/x", "/", kPosix, true},
      {"D:\\Games\\WoW\\_retail_", "d:/games/wow", kWindows, true},
      {"D:\\Games\\WoW2", "D:\\Games\\WoW", kWindows, false},
      {"E:\\Games\\WoW", "D:\\Games\\WoW", kWindows, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathWithinFolder(c.path, c.folder, c.style), c.within)
        << c.path << " in " << c.folder;
  }
}

}  // namespace
}  // namespace quillmark
