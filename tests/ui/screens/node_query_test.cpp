/*
 * Exercises the test queries over a node tree: filters by role, accessible name, tag, class and
 * action, and the error text queryOne throws when the match count is not exactly one.
 */
#include "tests/support/node_query.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillmark {
namespace {

// A small page with the cases that trip a query: a hidden glyph inside a
// button, a decorative picture, two buttons of one action name.
Node page() {
  // Both buttons have the action name "remove" under different scopes before the colon. Only the
  // second has an aria-label, so a name query can tell them apart while an action query finds
  // both.
  return el("app-root", {},
            {el("h1", {}, {text("Quillmark")}),
             el("img", {{"src", "crest.svg"}, {"alt", ""}}),
             el("img", {{"src", "x.jpg"}, {"alt", "Hunter"}}),
             el("button", {{"data-action", "a/first:remove"}},
                {el("i", {{"aria-hidden", "true"}}, {text("x")}), text("Remove")}),
             el("button", {{"data-action", "a/second:remove"}, {"aria-label", "Remove the second"}},
                {text("Remove")}),
             el("p", {{"role", "status"}, {"class", "muted small"}}, {text("Checking")})});
}

TEST(NodeQueryTest, RolesAndNamesAreWhatAnAssistiveTechnologyWouldSee) {
  Node root = page();
  EXPECT_EQ(accessibleName(queryOne(root, {.role = "heading"})), "Quillmark");
  EXPECT_EQ(queryAll(root, {.tag = "img"}).size(), 2u);
  // There are two img tags, but only the one with a non-empty alt gets the img role.
  EXPECT_EQ(queryOne(root, {.role = "img"}).attribute("src"), "x.jpg") << "an empty alt is decoration";
  EXPECT_EQ(queryOne(root, {.role = "button", .name = "Remove"}).attribute("data-action"), "a/first:remove")
      << "hidden text is no part of the name";
  EXPECT_EQ(queryOne(root, {.name = "Remove the second"}).tag(), "button");
  EXPECT_EQ(queryOne(root, {.role = "status", .cls = "small"}).textContent(), "Checking");
  EXPECT_TRUE(accessibleName(queryOne(root, {.role = "status"})).empty()) << "not named by content";
}

TEST(NodeQueryTest, ActionsMatchByNameWhateverTheirScope) {
  Node root = page();
  // The action filter compares only the name after the scope's colon. A query that includes part
  // of the scope, such as "first:remove", matches nothing.
  EXPECT_EQ(queryAll(root, {.action = "remove"}).size(), 2u);
  EXPECT_TRUE(queryAll(root, {.action = "first:remove"}).empty());
}

TEST(NodeQueryTest, QueryOneSaysWhatItLookedForAndHowManyItFound) {
  Node root = page();
  try {
    queryOne(root, {.role = "button", .action = "remove"});
    FAIL();
  } catch (const std::runtime_error& e) {
    // The message names each filter that was set, with its value, and the number of elements
    // found.
    EXPECT_STREQ(e.what(), "2 elements match role \"button\", action \"remove\"; expected one");
  }
  try {
    queryOne(root, {.cls = "none"});
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "0 elements match class \"none\"; expected one");
  }
}

}  // namespace
}  // namespace quillmark
