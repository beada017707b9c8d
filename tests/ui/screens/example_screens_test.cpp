/*
 * Checks how chooseExample maps a page query string to an example screen key. Any query that names
 * no known screen falls back to "find-game".
 */
#include "ui/screens/example_screens.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

TEST(ChooseExampleTest, NamesAKnownScenarioAndFallsBackToFindingTheGame) {
  struct Case {
    const char* query;
    const char* chosen;
  };
  // The leading "?" is optional, and values are percent-decoded and matched with case. Only the
  // first preview parameter counts, even when it is unknown, and "previews" is not read.
  const std::vector<Case> cases = {
      {"", "find-game"},
      {"?", "find-game"},
      {"?preview=", "find-game"},
      {"?preview", "find-game"},
      {"?preview=no-such-screen", "find-game"},
      {"?preview=blocked", "blocked"},
      {"preview=blocked", "blocked"},
      {"?lang=en&preview=status", "status"},
      {"?preview=%73tatus", "status"},
      {"?preview=Status", "find-game"},
      {"?preview=status&preview=blocked", "status"},
      {"?preview=no-such-screen&preview=blocked", "find-game"},
      {"?previews=blocked", "find-game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(chooseExample(c.query), c.chosen);
  }
}

}  // namespace
}  // namespace quillmark
