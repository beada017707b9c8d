// Hostile inputs of a quarter of a megabyte each: the probe must get through each
// of them (a pass that turned quadratic would not finish) and still find what the
// file holds. How fast it does so, on far larger files, is measured by the
// benchmark, not here.
#include "ui/savedvars/probe.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillmark {
namespace {

// Large enough that a quadratic pass would run for minutes, small enough that a
// linear one takes moments under the sanitizers.
constexpr std::size_t kLarge = 256 * 1024;

std::string repeat(std::string_view piece, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

const std::string kGame = "QuillmarkDB = { game = { project = 18, version = '1.15.2' } }\n";

TEST(SavedDataProbeLargeInput, PassesOverLargeHostileText) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"digits", kGame + repeat("1234567890", kLarge)},
      {"signed digits in a table", kGame + "x = { " + repeat("-0x1F,1.5e3,.25;", kLarge) + " }"},
      {"opening braces", kGame + repeat("{", kLarge)},
      {"opening braces with keys", kGame + repeat("k={[1]={'s'={", kLarge)},
      {"balanced nesting, then the game", repeat("{", kLarge / 2) + repeat("}", kLarge / 2) + kGame},
      {"closing braces", repeat("}", kLarge) + kGame},
      {"an unterminated string", kGame + "x = '" + repeat("a\\\\b\\'c\\999\"", kLarge)},
      {"many short strings", kGame + repeat("'a'\"b\"", kLarge)},
      {"one long name", kGame + repeat("name_", kLarge)},
      {"long names as keys", kGame + repeat(std::string(300, 'n') + " = ", kLarge)},
      {"bracket keys", kGame + repeat("[0]=['k']=", kLarge)},
      {"a comment without its line end", kGame + "-- " + repeat("--[[ x ", kLarge)},
      {"white space", kGame + repeat(" \t\r\n", kLarge)},
      {"stray bytes", kGame + repeat("@#$%^&*()=,;\x01\xff", kLarge)},
  };
  for (const auto& c : cases) {
    ProbeResult result = probeSavedData(c.text);
    EXPECT_EQ(result.project, 18) << c.what;
    EXPECT_EQ(result.clientVersion, "1.15.2") << c.what;
  }
}

TEST(SavedDataProbeLargeInput, ManyValuesAtKeptDepthsStayCheap) {
  // A huge key leads every value below it to a path too long to keep.
  const std::string hugeKey = "QuillmarkDB = { ['" + std::string(kLarge / 2, 'k') + "'] = { " +
                              repeat("1,", kLarge / 2) + " }, game = { project = 18 } }";
  EXPECT_EQ(probeSavedData(hugeKey).project, 18);

  const std::string wide = "QuillmarkDB = { " + repeat("1,", kLarge / 2) + " game = { " +
                           repeat("'v',", kLarge / 2) + " project = 18 } }";
  EXPECT_EQ(probeSavedData(wide).project, 18);

  const std::size_t count = kLarge / 8;
  const std::string talents =
      "QuillmarkCharDB = { character = { talents = { " + repeat("7,", 2 * count) + " } } }";
  ProbeResult result = probeSavedData(talents);
  ASSERT_TRUE(result.character && result.character->talents);
  EXPECT_EQ(result.character->talents->size(), count);
}

}  // namespace
}  // namespace quillmark
