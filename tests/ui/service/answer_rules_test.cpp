/*
 * Checks four answer rules of the service client as tables of inputs and expected results: how a
 * header value is cleaned, how a failed answer becomes a message, how a 403 body is sorted into a
 * standing, and which raw bodies count as an error object.
 */
#include "ui/service/answer_rules.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using nlohmann::json;

// Letters, digits, dot, plus, underscore and hyphen survive, and other bytes are dropped. The
// 40-character cap applies after removal, so 30 spaces plus 45 sevens keeps 40 sevens, not 10.
// Input with nothing left yields an empty string.
TEST(CleanHeaderValue, KeepsTokenCharactersAndCutsAfterRemoval) {
  struct Case {
    std::string value;
    std::string cleaned;
  };
  const Case cases[] = {
      {"0.1.10", "0.1.10"},
      {"1.2.3 (build 77)", "1.2.3build77"},
      {"v1.0+meta_x-y", "v1.0+meta_x-y"},
      {std::string(50, 'a'), std::string(40, 'a')},
      {std::string(30, ' ') + std::string(45, '7'), std::string(40, '7')},
      {"   ()[]", ""},
      {"", ""},
      {"caf\xC3\xA9", "caf"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanHeaderValue(c.value), c.cleaned) << c.value;
}

// A present error field wins even when it is empty. Otherwise the message is the status followed
// by the reason trimmed of spaces, and a blank reason leaves only the status.
TEST(FailureMessage, ErrorFieldOrStatusLine) {
  EXPECT_EQ(failureMessage(409, "Conflict", json{{"error", "Tester is off: recordings are not sent"}}),
            "Tester is off: recordings are not sent");
  EXPECT_EQ(failureMessage(500, "Internal Server Error", json{{"error", ""}}), "");
  EXPECT_EQ(failureMessage(502, "Bad Gateway", json::object()), "502 Bad Gateway");
  EXPECT_EQ(failureMessage(418, "", json::object()), "418");
  EXPECT_EQ(failureMessage(404, "Not Found ", json::object()), "404 Not Found");
  EXPECT_EQ(failureMessage(418, " ", json::object()), "418");
}

// A pending or blocked account field decides. Any other value falls back to the error text, where
// blocked is matched first without regard to case, then waiting, approval or pending. Anything
// else, an empty body included, counts as blocked.
TEST(StandingOf403, FirstMatchingRuleWins) {
  struct Case {
    json body;
    const char* standing;
  };
  const Case cases[] = {
      {json{{"account", "pending"}, {"error", "You are blocked"}}, "pending"},
      {json{{"account", "blocked"}, {"error", "Waiting for approval by the admin"}}, "blocked"},
      {json{{"account", "other"}, {"error", "Waiting for approval by the admin"}}, "pending"},
      {json{{"error", "This account is blocked by the admin"}}, "blocked"},
      {json{{"error", "BLOCKED while WAITING"}}, "blocked"},
      {json{{"error", "Still Waiting"}}, "pending"},
      {json{{"error", "needs approval"}}, "pending"},
      {json{{"error", "Account pending"}}, "pending"},
      {json{{"error", "Forbidden"}}, "blocked"},
      {json::object(), "blocked"},
  };
  for (const auto& c : cases) EXPECT_EQ(standingOf403(c.body), c.standing) << c.body.dump();
}

TEST(ErrorBodyOf, OnlyObjectsCount) {
  EXPECT_EQ(errorBodyOf(R"({"error":"x"})"), (json{{"error", "x"}}));
  for (const char* bytes : {"", "not json", "[1,2]", "\"text\"", "{broken"}) {
    EXPECT_EQ(errorBodyOf(bytes), json::object()) << bytes;
  }
}

}  // namespace
}  // namespace quillmark
