/*
 * Tests the class tables. isClassToken accepts only an exact class token in upper case.
 * specFromTalents picks a talent tree from the points spent in each of three trees, or none.
 * specIcon and classIcon look up icon names, and iconUrl builds an icon's address on the
 * configured icon host.
 */
#include "ui/savedvars/character_classes.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "config/interface_settings.hpp"

namespace quillmark {
namespace {

using Talents = std::optional<std::vector<SavedValue>>;

// DEATHKNIGHT is refused even though it has the same form as the tokens accepted. So are wrong
// case, a leading blank, the empty text, and values that are no text.
TEST(CharacterClasses, ClassTokensMatchExactly) {
  const struct {
    SavedValue value;
    bool token;
  } cases[] = {
      {"WARRIOR", true}, {"DRUID", true},  {"warrior", false}, {"Mage", false}, {" MAGE", false},
      {"DEATHKNIGHT", false}, {"", false}, {SavedValue(1), false}, {SavedValue(true), false},
      {SavedValue(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isClassToken(c.value), c.token) << (c.value.isText() ? c.value.asText() : "not a text");
  }
}

// The rows fix the rules. The talents must be exactly three whole, finite, non-negative numbers,
// and one bad entry refuses the whole list. The largest tree wins only when it is strictly above
// both others, as {1, 0, 0} gives Arcane and any tie gives none. A level below 5 gives none, a
// missing level does not stop the pick, and an unknown class gives none.
TEST(CharacterClasses, SpecialisationFromTalents) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* cls;
    Talents talents;
    std::optional<double> level;
    const char* spec;  // nullptr: none
  } cases[] = {
      {"PALADIN", {{10, 31, 10}}, 40, "Protection"},
      {"HUNTER", {{31, 20, 0}}, std::nullopt, "Beast Mastery"},
      {"DRUID", {{0, 0, 11}}, 5, "Restoration"},
      {"DRUID", {{0, 0, 11}}, 4, nullptr},
      {"MAGE", {{0, 0, 0}}, 60, nullptr},
      {"MAGE", {{20, 20, 11}}, 60, nullptr},
      {"MAGE", {{11, 20, 20}}, 60, nullptr},
      {"MAGE", {{20, 11, 20}}, 60, nullptr},
      {"MAGE", {{1, 0, 0}}, 60, "Arcane"},
      {"MAGE", {{20, 31}}, 60, nullptr},
      {"MAGE", {{20, 31, 0, 0}}, 60, nullptr},
      {"MAGE", {{10.5, 0, 0}}, 60, nullptr},
      {"MAGE", {{-1, 5, 0}}, 60, nullptr},
      {"MAGE", {{"31", 0, 0}}, 60, nullptr},
      {"MAGE", {{true, 0, 0}}, 60, nullptr},
      {"MAGE", {{nan, 5, 0}}, 60, nullptr},
      {"MAGE", {{inf, 5, 0}}, 60, nullptr},
      {"MAGE", {{SavedValue(), 5, 0}}, 60, nullptr},
      {"MAGE", std::nullopt, 60, nullptr},
      {"mage", {{0, 31, 0}}, 60, nullptr},
      {"", {{0, 31, 0}}, 60, nullptr},
  };
  for (const auto& c : cases) {
    const TalentTree* tree = specFromTalents(c.cls, c.talents, c.level);
    if (c.spec) {
      ASSERT_NE(tree, nullptr) << c.cls << " " << c.spec;
      EXPECT_EQ(tree->name, c.spec);
    } else {
      EXPECT_EQ(tree, nullptr) << c.cls << " gave " << (tree ? tree->name : "");
    }
  }
}

// Tree names repeat across classes, so the class is part of the lookup. Protection and Holy give
// different icons for different classes, while two classes can share one icon name. A class
// without that tree, or an empty name, gives nullopt.
TEST(CharacterClasses, IconsAreLookedUpWithinTheClass) {
  EXPECT_EQ(specIcon("PALADIN", "Protection"), "spell_holy_devotionaura");
  EXPECT_EQ(specIcon("WARRIOR", "Protection"), "inv_shield_06");
  EXPECT_EQ(specIcon("PALADIN", "Holy"), "spell_holy_holybolt");
  EXPECT_EQ(specIcon("PRIEST", "Holy"), "spell_holy_guardianspirit");
  EXPECT_EQ(specIcon("WARRIOR", "Arms"), specIcon("ROGUE", "Assassination"));
  EXPECT_EQ(specIcon("MAGE", "Holy"), std::nullopt);
  EXPECT_EQ(specIcon("", "Holy"), std::nullopt);
  EXPECT_EQ(specIcon("PRIEST", ""), std::nullopt);

  // Like isClassToken, classIcon takes the token only in its exact case.
  EXPECT_EQ(classIcon("DRUID"), "classicon_druid");
  EXPECT_EQ(classIcon("druid"), std::nullopt);
  EXPECT_EQ(classIcon(""), std::nullopt);
}

TEST(CharacterClasses, IconAddressOnTheIconHost) {
  const std::string host(interfaceSettings().iconHost);
  // The path holds a size, 56 when none is given, and then the icon name with .jpg appended.
  EXPECT_EQ(iconUrl("classicon_mage"), host + "/us/icons/56/classicon_mage.jpg");
  EXPECT_EQ(iconUrl("inv_shield_06", 36), host + "/us/icons/36/inv_shield_06.jpg");
}

}  // namespace
}  // namespace quillmark
