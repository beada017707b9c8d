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

}  // namespace
}  // namespace quillmark
