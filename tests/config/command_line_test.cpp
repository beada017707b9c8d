/*
 * Checks that the command-line declaration accepts only the minimized flag, in its long or short
 * form and repeated. Any other argument must make matching throw CommandLineError.
 */
#include "config/command_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// The minimized flag as parsed, or none when the matching fails.
std::optional<bool> minimized(const std::vector<std::string>& arguments) {
  try {
    // at() throws std::out_of_range if the match has no minimized entry. Only CommandLineError is
    // caught here, so that exception would fail the test rather than count as a refused match.
    return matchCommandLine(commandLineDeclaration(), arguments).at("minimized");
  } catch (const CommandLineError&) {
    return std::nullopt;
  }
}

TEST(CommandLine, TheFlagInEitherFormSetsMinimized) {
  struct Case {
    std::vector<std::string> arguments;
    bool minimized;
  };
  // A repeated flag, in the same form or mixed forms, is accepted and not rejected as a duplicate.
  const Case cases[] = {
      {{}, false},
      {{"--minimized"}, true},
      {{"-m"}, true},
      {{"-m", "--minimized"}, true},
      {{"--minimized", "--minimized"}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(minimized(c.arguments), std::optional<bool>(c.minimized))
        << ::testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, AnyOtherArgumentMakesTheMatchingFail) {
  const std::vector<std::string> cases[] = {
      {"--unknown"},     {"-x"},         {"minimized"}, {"--minimized=true"}, {"-M"},
      {"--m"},           {"-minimized"}, {"-mm"},       {"--"},               {"--help"},
      {"-m", "extra"},   {""},           {"-"},
  };
  for (const auto& arguments : cases) {
    EXPECT_EQ(minimized(arguments), std::nullopt) << ::testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace quillmark
