// Hostile inputs of several megabytes: the probe must get through each of them
// (a pass that turned quadratic would not finish) and still find what the file
// holds. How fast it does so is measured by the benchmark, not here.
#include "ui/savedvars/probe.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillmark {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

std::string repeat(std::string_view piece, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

const std::string kGame = "QuillmarkDB = { game = { project = 18, version = '1.15.2' } }\n";

TEST(SavedDataProbeLargeInput, PassesOverMegabytesOfHostileText) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"digits", kGame + repeat("1234567890", 2 * kMiB)},
      {"signed digits in a table", kGame + "x = { " + repeat("-0x1F,1.5e3,.25;", 2 * kMiB) + " }"},
      {"opening braces", kGame + repeat("{", 2 * kMiB)},
      {"opening braces with keys", kGame + repeat("k={[1]={'s'={", 2 * kMiB)},
      {"balanced nesting, then the game", repeat("{", kMiB) + repeat("}", kMiB) + kGame},
      {"closing braces", repeat("}", 2 * kMiB) + kGame},
      {"an unterminated string", kGame + "x = '" + repeat("a\\\\b\\'c\\999\"", 2 * kMiB)},
      {"many short strings", kGame + repeat("'a'\"b\"", 2 * kMiB)},
      {"one long name", kGame + repeat("name_", 2 * kMiB)},
      {"long names as keys", kGame + repeat(std::string(300, 'n') + " = ", 2 * kMiB)},
      {"bracket keys", kGame + repeat("[0]=['k']=", 2 * kMiB)},
      {"a comment without its line end", kGame + "-- " + repeat("--[[ x ", 2 * kMiB)},
      {"white space", kGame + repeat(" \t\r\n", 2 * kMiB)},
      {"stray bytes", kGame + repeat("@#$%^&*()=,;\x01\xff", 2 * kMiB)},
  };
  for (const auto& c : cases) {
    ProbeResult result = probeSavedData(c.text);
    EXPECT_EQ(result.project, 18) << c.what;
    EXPECT_EQ(result.clientVersion, "1.15.2") << c.what;
  }
}

TEST(SavedDataProbeLargeInput, ManyValuesAtKeptDepthsStayCheap) {
  // A huge key leads every value below it to a path too long to keep.
  const std::string hugeKey = "QuillmarkDB = { ['" + std::string(kMiB, 'k') + "'] = { " +
                              repeat("1,", kMiB) + " }, game = { project = 18 } }";
  EXPECT_EQ(probeSavedData(hugeKey).project, 18);

  const std::string wide = "QuillmarkDB = { " + repeat("1,", kMiB) + " game = { " +
                           repeat("'v',", kMiB) + " project = 18 } }";
  EXPECT_EQ(probeSavedData(wide).project, 18);

  const std::size_t count = kMiB / 4;
  const std::string talents =
      "QuillmarkCharDB = { character = { talents = { " + repeat("7,", 2 * count) + " } } }";
  ProbeResult result = probeSavedData(talents);
  ASSERT_TRUE(result.character && result.character->talents);
  EXPECT_EQ(result.character->talents->size(), count);
}

}  // namespace
}  // namespace quillmark
