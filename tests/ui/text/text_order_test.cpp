#include "ui/text/text_case.hpp"
#include "ui/text/utf16_order.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(Utf16Order, SortsAsJavaScriptDoes) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"A", "a", -1},
      {"10", "9", -1},
      {"Z", "_", -1},
      {"_", "a", -1},
      {"ab", "abc", -1},
      {"", "", 0},
      {"same", "same", 0},
      {"\xF0\x9F\x98\x80", "\xEE\x80\x80", -1},      // U+1F600 before U+E000
      {"x\xF0\x9F\x98\x80", "x\xEF\xBF\xBD", -1},    // U+1F600 before U+FFFD
      {"\xED\x9F\xBF", "\xF0\x9F\x98\x80", -1},      // U+D7FF before U+1F600
      {"\xC3\xA9", "\xE2\x82\xAC", -1},              // é before €
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(compareUtf16(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(compareUtf16(c.b, c.a)), -c.expected);
    EXPECT_EQ(utf16Less(c.a, c.b), c.expected < 0) << c.a << " vs " << c.b;
    EXPECT_EQ(utf16Less(c.b, c.a), c.expected > 0) << c.b << " vs " << c.a;
  }
}

TEST(TextCase, LowersAsciiAndCommonLetters) {
  EXPECT_EQ(toLowerText("World Of WARCRAFT"), "world of warcraft");
  EXPECT_EQ(toLowerText("ÀÉÎÕÜ×Ÿ"), "àéîõü×ÿ");
  EXPECT_EQ(toLowerText("ŁĄĆ ĹĽ ŽŹ"), "łąć ĺľ žź");
  EXPECT_EQ(toLowerText("ΑΩ ЖЁ"), "αω жё");
  EXPECT_EQ(toLowerText("\xFF\xC3"), "\xFF\xC3");  // broken bytes stay
  // An overlong "A" or "W" is no letter: it neither folds nor becomes one.
  EXPECT_EQ(toLowerText("\xC1\x81\xC1\x97ow"), "\xC1\x81\xC1\x97ow");
}

TEST(TextCase, FoldsCaseOverEveryScript) {
  struct Case {
    const char* text;
    const char* folded;
  };
  const Case cases[] = {
      {"Quillmark.TOC", "quillmark.toc"},
      {"ÀÉ Ÿ ΣΑΣ ς", "àé ÿ σασ σ"},                             // final sigma folds to sigma
      {"\xE2\x84\xAA \xC5\xBF", "k s"},                         // Kelvin sign, long s
      {"\xEF\xBC\xA1\xEF\xBC\xBA", "\xEF\xBD\x81\xEF\xBD\x9A"},  // fullwidth A Z
      {"\xD4\xB1\xD5\x96", "\xD5\xA1\xD6\x86"},                 // Armenian Ayb, Feh
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                 // Deseret Long I
      {"\xE1\xBA\x9E \xC3\x9F", "\xC3\x9F \xC3\x9F"},           // ẞ folds to ß, which stays
      {"\xFF\xC3 \xC1\x81", "\xFF\xC3 \xC1\x81"},               // broken and overlong bytes stay
  };
  for (const Case& c : cases) EXPECT_EQ(foldCase(c.text), c.folded) << c.text;
}

}  // namespace
}  // namespace quillmark
