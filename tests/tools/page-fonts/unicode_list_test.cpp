/*
 * Checks that unicodeList sorts and dedupes code points and writes each consecutive run as one
 * comma-separated U+ range. Values are padded to four upper-case hex digits, and an empty list
 * gives an empty string.
 */
#include "tools/page-fonts/unicode_list.hpp"

#include <gtest/gtest.h>

namespace quillmark::pagefonts {
namespace {

TEST(UnicodeList, RunsBecomeRangesInOrderEachOnce) {
  struct Case {
    std::vector<char32_t> codePoints;
    const char* list;
  };
  const Case cases[] = {
      {{}, ""},
      {{0x41}, "U+0041"},
      {{0xe4f6, 0x20, 0x21, 0x22, 0xe32a, 0x21}, "U+0020-0022,U+E32A,U+E4F6"},
      {{0x1f600, 0x1f601}, "U+1F600-1F601"},
  };
  for (const Case& c : cases) EXPECT_EQ(unicodeList(c.codePoints), c.list);
}

}  // namespace
}  // namespace quillmark::pagefonts
