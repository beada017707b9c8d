/*
 * Renders OwnerLine components for account, character and plain owners, then checks each line's
 * name block, its class badge and the badge's picture sizes. It also checks how a failed picture
 * falls back, first to the class picture and then to a glyph. Each failure is remembered across
 * every badge on the page and across later renders.
 */
#include "ui/screens/owner_line.hpp"

#include "tests/support/node_query.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/savedvars/character_classes.hpp"
#include "ui/screens/screen.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::VirtualLoop;

// Renders one OwnerLine per owner, keyed by the owner's index in owners.
class Lines final : public Component {
 public:
  Node render(RenderContext& context) override {
    Node root = el("app-root");
    for (std::size_t i = 0; i < owners.size(); ++i) {
      OwnerLine line(owners[i]);
      root.append(context.child(std::to_string(i), line));
    }
    return root;
  }
  std::vector<OwnerRecord> owners;
};

OwnerRecord characterOwner(std::string label, CharacterRecord character) {
  return {.kind = OwnerKind::Character, .label = std::move(label), .character = std::move(character)};
}

const CharacterRecord kHunter{.name = "Brannoc", .realm = "Stonemoor", .classToken = "HUNTER", .level = 23,
                              .spec = "Beast Mastery"};

class OwnerLineTest : public ::testing::Test {
 protected:
  // The root's children are the lines, one per owner, in order.
  const Node& line(std::size_t i) { return screen.tree().children().at(i); }
  const Node* badgeOf(std::size_t i) {
    auto found = queryAll(line(i), {.tag = "app-class-badge"});
    return found.empty() ? nullptr : found.front();
  }
  // Simulates the picture's load error. The img carries the action id in data-error-action and its
  // value in data-value. Dispatching them and running the loop repaints the fallback.
  void fail(std::size_t i) {
    const Node& picture = queryOne(*badgeOf(i), {.tag = "img"});
    ASSERT_TRUE(screen.dispatch(std::string(*picture.attribute("data-error-action")),
                                std::string(*picture.attribute("data-value"))));
    loop.runReady();
  }

  VirtualLoop loop;
  Lines root;
  // The paint callback is ignored because these tests read the tree directly.
  Screen screen{root, [](const std::string&) {}};
};

TEST_F(OwnerLineTest, ShowsEachKindOfOwnerWithItsBadgeAndName) {
  struct Case {
    OwnerRecord owner;
    std::optional<std::string> badgeClass;  // none: no badge at all
    std::optional<std::string> role, label, title, style;
    std::string content;  // the picture's source or the glyph's class
    std::string who;
  };
  // Each owner takes a different branch. An account gets a glyph badge. A character with class and
  // spec gets the spec picture, labelled with spec and class, with the level in the title and the
  // class colour. A character with a class only gets the class picture. One without a class gets a
  // neutral user glyph. A bare label "Name-Realm" is split at its first hyphen into "Name
  // (Realm)", so a hyphenated realm stays whole. An owner of no kind gets no badge.
  const Case cases[] = {
      {{.kind = OwnerKind::Account, .label = "Account"},
       "account", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "ph-user-circle", "Account"},
      {characterOwner("Brannoc (Stonemoor)", kHunter),
       "pictured", "img", "Beast Mastery Hunter", "Beast Mastery Hunter, level 23", "--class-colour: #AAD372",
       iconUrl("ability_hunter_beasttaming", 36), "Brannoc (Stonemoor) Level 23"},
      {characterOwner("Ysolde", {.name = "Ysolde", .classToken = "PALADIN"}),
       "pictured", "img", "Paladin", "Paladin", "--class-colour: #F48CBA", iconUrl("classicon_paladin", 36),
       "Ysolde"},
      {characterOwner("Wren", {.name = "Wren", .level = 7}),
       "neutral", "img", "Class not known yet", "Level 7", std::nullopt, "ph-user", "Wren Level 7"},
      {{.kind = OwnerKind::Character, .label = "Tamsin-Old-Harbour"},
       "neutral", "img", "Class not known yet", "Class not known yet", std::nullopt, "ph-user",
       "Tamsin (Old-Harbour)"},
      {{.label = "Saved variables"}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "",
       "Saved variables"},
  };
  for (const Case& c : cases) root.owners.push_back(c.owner);
  screen.render();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.owner.label);
    EXPECT_EQ(line(i).tag(), "app-owner-line");
    EXPECT_EQ(queryOne(line(i), {.cls = "who"}).textContent(), c.who);
    const Node* badge = badgeOf(i);
    ASSERT_EQ(badge != nullptr, c.badgeClass.has_value());
    if (!badge) continue;
    EXPECT_EQ(badge->attribute("class"), c.badgeClass);
    EXPECT_EQ(badge->attribute("role"), c.role);
    EXPECT_EQ(badge->attribute("aria-label"), c.label);
    EXPECT_EQ(badge->attribute("title"), c.title);
    EXPECT_EQ(badge->attribute("style"), c.style);
    // Only the account badge is hidden from assistive technology; the others carry the img role
    // and a label.
    EXPECT_EQ(badge->attribute("aria-hidden"), c.badgeClass == "account" ? std::optional<std::string_view>("true")
                                                                         : std::nullopt);
    // A badge holds either an img with a source or an i glyph, and the glyph is checked by its
    // glyph class and the fill class.
    const Node& content = badge->children().at(0);
    if (content.tag() == "img") {
      EXPECT_EQ(content.attribute("src"), c.content);
    } else {
      EXPECT_TRUE(content.hasClass(c.content)) << toHtml(content);
      EXPECT_TRUE(content.hasClass("ph-fill"));
    }
  }
}

TEST_F(OwnerLineTest, TheNameBlockParts) {
  root.owners = {characterOwner("Brannoc (Stonemoor)", kHunter)};
  screen.render();
  EXPECT_EQ(queryOne(line(0), {.cls = "name"}).textContent(), "Brannoc");
  EXPECT_EQ(queryOne(line(0), {.cls = "realm"}).textContent(), " (Stonemoor)");
  EXPECT_EQ(queryOne(line(0), {.cls = "level"}).textContent(), "Level 23");
}

TEST_F(OwnerLineTest, APictureIsTheSpecialisationsAt36And56Pixels) {
  root.owners = {characterOwner("Brannoc (Stonemoor)", kHunter)};
  screen.render();
  // The picture's alt is empty because the badge carries the label; the 56-pixel source serves the
  // 2x density.
  const Node& picture = queryOne(*badgeOf(0), {.tag = "img"});
  EXPECT_EQ(picture.attribute("alt"), "");
  EXPECT_EQ(picture.attribute("width"), "36");
  EXPECT_EQ(picture.attribute("height"), "36");
  EXPECT_EQ(picture.attribute("decoding"), "async");
  EXPECT_EQ(picture.attribute("srcset"), iconUrl("ability_hunter_beasttaming", 36) + " 1x, " +
                                             iconUrl("ability_hunter_beasttaming", 56) + " 2x");
}

TEST_F(OwnerLineTest, AFailedPictureFallsBackToTheClassPictureThenTheGlyphOnEveryBadgeOfThePage) {
  // Two lines with the same character show that one failure changes both badges.
  root.owners = {characterOwner("Brannoc (Stonemoor)", kHunter), characterOwner("Brannoc (Stonemoor)", kHunter)};
  screen.render();
  fail(0);
  EXPECT_EQ(queryOne(*badgeOf(0), {.tag = "img"}).attribute("src"), iconUrl("classicon_hunter", 36));
  EXPECT_EQ(queryOne(*badgeOf(1), {.tag = "img"}).attribute("src"), iconUrl("classicon_hunter", 36))
      << "the icon host did not give the picture to anyone";
  // The class picture fails too, which leaves the class glyph without the pictured class but still
  // in the class colour.
  fail(0);
  for (std::size_t i : {0u, 1u}) {
    const Node* badge = badgeOf(i);
    EXPECT_TRUE(queryAll(*badge, {.tag = "img"}).empty());
    EXPECT_TRUE(queryOne(*badge, {.tag = "i"}).hasClass("ph-paw-print"));
    EXPECT_FALSE(badge->hasClass("pictured"));
    EXPECT_EQ(badge->attribute("style"), "--class-colour: #AAD372") << "still in the class colour";
  }

  // Badges made later, in other places, know it too; other pictures are tried.
  root.owners = {characterOwner("Ysolde", {.name = "Ysolde", .classToken = "MAGE"}), {.label = "Saved variables"},
                 characterOwner("Brannoc (Stonemoor)", kHunter)};
  // In a new render with other owners, another class's picture is still tried. The character whose
  // two pictures both failed gets the glyph at once.
  screen.render();
  EXPECT_EQ(queryOne(*badgeOf(0), {.tag = "img"}).attribute("src"), iconUrl("classicon_mage", 36));
  EXPECT_TRUE(queryAll(*badgeOf(2), {.tag = "img"}).empty()) << "a failed name is not tried again";
}

}  // namespace
}  // namespace quillmark
