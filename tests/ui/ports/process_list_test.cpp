/*
 * Tests processListCommand, which gives the command and arguments that list processes on Windows
 * and macOS and none elsewhere. Also tests processListShowsGame, which reads that command's output
 * for the platform named. For Windows the output is CSV lines with the quoted image name as the
 * first field. For macOS it is one command name per line.
 */
#include "ui/ports/process_list.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(ProcessList, CommandPerPlatform) {
  auto windows = processListCommand("windows");
  ASSERT_TRUE(windows);
  EXPECT_EQ(windows->name, "tasklist");
  EXPECT_EQ(windows->args, (std::vector<std::string>{"/FO", "CSV", "/NH"}));
  auto macos = processListCommand("macos");
  ASSERT_TRUE(macos);
  EXPECT_EQ(macos->name, "ps");
  EXPECT_EQ(macos->args, (std::vector<std::string>{"-axco", "command"}));
  EXPECT_FALSE(processListCommand("linux"));
  EXPECT_FALSE(processListCommand(""));
}

// Each image sits first on a line, between realistic fields. The names accepted are Wow with at
// most one Classic, at most one B or T, an optional -64 and .exe, matched without regard to case.
// Another letter or suffix, a second B or T, a missing quote, or a byte sequence that is no letter
// refuses.
TEST(ProcessList, TasklistImageNames) {
  const std::string before = "\"System\",\"4\",\"Services\",\"0\",\"144 K\"\r\n";
  const std::string after = ",\"9132\",\"Console\",\"1\",\"2,048,112 K\"\r\n";
  struct Case {
    const char* image;
    bool game;
  };
  const Case cases[] = {
      {"\"wow.exe\"", true},           {"\"Wow.exe\"", true},
      {"\"WowB.exe\"", true},          {"\"wowt.exe\"", true},
      {"\"Wow-64.exe\"", true},        {"\"WowB-64.exe\"", true},
      {"\"WOWT-64.EXE\"", true},       {"\"WowClassic.exe\"", true},
      {"\"WowClassicB.exe\"", true},   {"\"WowClassicT-64.exe\"", true},
      {"\"wowclassic-64.exe\"", true}, {"\"WowX.exe\"", false},
      {"\"WowBT.exe\"", false},        {"\"Wow-32.exe\"", false},
      {"\"Wow.exe.bak\"", false},      {"\"Wow.exe", false},
      {"wow.exe", false},              {"\"Battle.net.exe\"", false},
      {"\"WowClassicClassic.exe\"", false},
      {"\"\xC1\x97ow.exe\"", false},  // an overlong "W" is no letter
  };
  for (const auto& c : cases) {
    std::string output = before + c.image + after;
    EXPECT_EQ(processListShowsGame("windows", output), c.game) << c.image;
  }
}

// A line starts at the start of the output or after \n or \r, and the opening quote must be its
// very first byte. So a match later on the line, or after a leading blank, does not count.
TEST(ProcessList, TasklistLinesBeginAtLineBreaks) {
  EXPECT_TRUE(processListShowsGame("windows", "\"Wow.exe\",\"1\""));
  EXPECT_TRUE(processListShowsGame("windows", "\"a\",\"1\"\n\"Wow.exe\",\"2\""));
  EXPECT_TRUE(processListShowsGame("windows", "\"a\",\"1\"\r\"Wow.exe\",\"2\""));
  // The name somewhere later on a line is not an image name.
  EXPECT_FALSE(processListShowsGame("windows", "\"launcher.exe\",\"wow.exe\"\r\n"));
  EXPECT_FALSE(processListShowsGame("windows", " \"wow.exe\",\"1\"\r\n"));
  EXPECT_FALSE(processListShowsGame("windows", ""));
}

// On macOS a line must be exactly the game's name, or that name followed by " Classic", with case
// counting. A longer name or a prefix refuses that line, though another line in the same output
// can still match.
TEST(ProcessList, PsCommandNames) {
  struct Case {
    const char* output;
    bool game;
  };
  const Case cases[] = {
      {"launchd\nWorld of Warcraft\nFinder\n", true},
      {"World of Warcraft", true},
      {"World of Warcraft Classic\n", true},
      {"launchd\nWorld of Warcraft Launcher\n", false},
      {"World of Warcraft Launcher Helper\n", false},
      {"world of warcraft\n", false},
      {"Agent World of Warcraft\n", false},
      {"World of Warcraft Launcher\nWorld of Warcraft\n", true},
      {"", false},
  };
  // Each listing form is recognised only for its own platform. Linux has no command, so any output
  // reads as false.
  for (const auto& c : cases) EXPECT_EQ(processListShowsGame("macos", c.output), c.game) << c.output;
  // Each platform reads only its own listing.
  EXPECT_FALSE(processListShowsGame("windows", "World of Warcraft\n"));
  EXPECT_FALSE(processListShowsGame("macos", "\"Wow.exe\",\"1\"\n"));
  EXPECT_FALSE(processListShowsGame("linux", "World of Warcraft\n"));
}

}  // namespace
}  // namespace quillmark
