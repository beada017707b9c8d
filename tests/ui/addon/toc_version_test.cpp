/*
 * Tests parseTocVersion. It returns the value of the first line reading ## Version: in any letter
 * case, with blanks allowed around the word and the colon and lines ended by LF, CRLF or a lone
 * CR. It returns nothing when no line qualifies.
 */
#include "ui/addon/toc_version.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(TocVersion, FirstVersionLineWithLooseCaseAndBlanks) {
  struct Case {
    std::string text;
    std::optional<std::string> version;
  };
  const Case cases[] = {
      {"## Interface: 11503\n## Version: 1.2.0\n## Version: 9\n", "1.2.0"},
      {"##version:1.4-beta\r\n", "1.4-beta"},
      {"##  VERSION \t:  v2.0 build 7  \r\n## Title: Q", "v2.0 build 7"},
      {"## Title: Q\r## Version: 3", "3"},
      {"# Version: 1\n ## Version: 2\n## Versions: 3\n## Version 4\n## Version:\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseTocVersion(c.text), c.version);
  }
}

}  // namespace
}  // namespace quillmark
