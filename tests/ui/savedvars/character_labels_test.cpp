/*
 * Checks how a character's record is built and shown. splitCharacterLabel splits a saved-variables
 * folder name into a name and a realm. characterOf takes each fact probed from a file only when
 * that fact passes its check, and otherwise falls back to the folder name. The label, class line,
 * title and badge texts are then derived from the resulting record. Names and realms are cut at 64
 * characters on every path, ownerCharacter maps an owner entry to its character, and a last test
 * feeds probeSavedData's result straight into characterOf.
 */
#include "ui/savedvars/character_labels.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "ui/text/number_text.hpp"

namespace quillmark {

// Readable failures for records.
void PrintTo(const CharacterRecord& c, std::ostream* out) {
  *out << "{" << c.name;
  // Only members that hold a value are printed, so an absent realm and an empty one read
  // differently in a failure message.
  if (c.realm) *out << " realm=" << *c.realm;
  if (c.classToken) *out << " class=" << *c.classToken;
  // The level is a double, so it is printed through numberText rather than with the stream's
  // default formatting.
  if (c.level) *out << " level=" << numberText(*c.level);
  if (c.spec) *out << " spec=" << *c.spec;
  *out << "}";
}

namespace {

// Every optional member stays absent unless given, so record("Thrall") has a name only; the braces
// follow CharacterRecord's member order of name, realm, class, level and specialisation.
CharacterRecord record(std::string name, std::optional<std::string> realm = {},
                       std::optional<std::string> cls = {}, std::optional<double> level = {},
                       std::optional<std::string> spec = {}) {
  return CharacterRecord{std::move(name), std::move(realm), std::move(cls), level, std::move(spec)};
}

// Only the first hyphen splits, so "Jaina-Argent-Dawn" keeps "Argent-Dawn" as its realm; a hyphen
// at either end, a lone hyphen and the empty text give no realm, and the whole label, hyphen
// included, stays the name.
TEST(CharacterLabels, SplitsAFolderNameAtItsFirstHyphen) {
  const struct {
    const char* label;
    CharacterRecord expected;
  } cases[] = {
      {"Thrall-Durotan", record("Thrall", "Durotan")},
      {"Jaina-Argent-Dawn", record("Jaina", "Argent-Dawn")},
      {"Thrall", record("Thrall")},
      {"-Thrall", record("-Thrall")},
      {"Thrall-", record("Thrall-")},
      {"-", record("-")},
      {"", record("")},
  };
  for (const auto& c : cases) EXPECT_EQ(splitCharacterLabel(c.label), c.expected) << c.label;
}

TEST(CharacterLabels, CharacterOfAFileTakesTheFactsThatPassTheirChecks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Class comes first, then level, so most cases need no name or realm; a fact left out is absent,
  // just like a rejected one.
  auto facts = [](std::optional<SavedValue> cls, std::optional<SavedValue> level,
                  std::optional<SavedValue> name = {}, std::optional<SavedValue> realm = {},
                  std::optional<std::vector<SavedValue>> talents = {}) {
    return std::optional<ProbedCharacter>(ProbedCharacter{cls, level, name, realm, talents});
  };
  // Checks shown by the cases: a name must be non-empty text ("" falls back to "Thrall"), a realm
  // must be text (7 falls back to "Durotan"), a class must be upper-case text (null and "shaman"
  // are refused), and a level must be a whole number above zero (60.5, 0, -3, "60" and NaN are
  // refused); talents {10,31,10} give "Protection" to a PALADIN at level 40 but nothing at level
  // 4.
  const struct {
    const char* label;
    std::optional<ProbedCharacter> facts;
    CharacterRecord expected;
  } cases[] = {
      {"Thrall-Durotan", std::nullopt, record("Thrall", "Durotan")},
      {"Thrall-Durotan", facts({}, {}, "Go'el", "Nagrand"), record("Go'el", "Nagrand")},
      {"Thrall-Durotan", facts({}, {}, "", 7), record("Thrall", "Durotan")},
      {"Thrall", facts("SHAMAN", 60), record("Thrall", {}, "SHAMAN", 60)},
      {"Thrall", facts("shaman", 60.5), record("Thrall")},
      {"Thrall", facts(SavedValue(), 0), record("Thrall")},
      {"Thrall", facts({}, -3), record("Thrall")},
      {"Thrall", facts({}, "60"), record("Thrall")},
      {"Thrall", facts({}, nan), record("Thrall")},
      {"Uther-Lordaeron", facts("PALADIN", 40, {}, {}, {{10, 31, 10}}),
       record("Uther", "Lordaeron", "PALADIN", 40, "Protection")},
      {"Uther", facts("PALADIN", 4, {}, {}, {{10, 31, 10}}), record("Uther", {}, "PALADIN", 4)},
      // A rejected level counts as unknown, which does not hold the specialisation back.
      {"Uther", facts("PALADIN", 0, {}, {}, {{10, 31, 10}}),
       record("Uther", {}, "PALADIN", {}, "Protection")},
      // Without an accepted class there is no specialisation.
      {"Uther", facts("paladin", 40, {}, {}, {{10, 31, 10}}), record("Uther", {}, {}, 40)},
  };
  // Several cases share a label, so the streamed label only narrows a failure down.
  for (const auto& c : cases) {
    EXPECT_EQ(characterOf(c.label, c.facts), c.expected) << c.label;
  }
}

// Names and realms come from a folder's name or from what the addon wrote; a
// damaged file may hold a name of any length, which the upload record would
// keep several times over. Each is cut at 64 characters, never inside one.
TEST(CharacterLabels, NamesAndRealmsAreCutAt64Characters) {
  auto repeat = [](std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
  };
  // Only name and realm are probed, so class, level and specialisation stay absent in every
  // expected record here.
  auto named = [](std::string name, std::string realm) {
    return std::optional<ProbedCharacter>(ProbedCharacter{{}, {}, SavedValue(name), SavedValue(realm), {}});
  };
  const std::string a64 = repeat("a", 64);
  // The cut counts characters: 63 "a", then "€", then "b" is 65 characters, so the three-byte "€"
  // stays whole as the 64th and "b" goes; 64 "a" followed by a four-byte emoji drops the emoji
  // entirely instead of keeping part of it.
  const struct {
    const char* what;
    std::string label;
    std::optional<ProbedCharacter> facts;
    CharacterRecord expected;
  } cases[] = {
      {"a name of 5,000 characters", "Thrall-Durotan", named(repeat("a", 5000), "Nagrand"), record(a64, "Nagrand")},
      {"64 characters stay", "Thrall-Durotan", named(a64, repeat("\u00e9", 64)),
       record(a64, repeat("\u00e9", 64))},
      {"two-byte characters", "Thrall-Durotan", named("Go'el", repeat("\u00e9", 100)),
       record("Go'el", repeat("\u00e9", 64))},
      {"a three-byte character at the cut", "Thrall-Durotan", named(repeat("a", 63) + "\u20ac" + "b", "Nagrand"),
       record(repeat("a", 63) + "\u20ac", "Nagrand")},
      {"a four-byte character past the cut", "Thrall-Durotan",
       named(a64 + "\U0001F600", "Nagrand"), record(a64, "Nagrand")},
      {"a long folder name", repeat("X", 100) + "-" + repeat("R", 100), std::nullopt,
       record(repeat("X", 64), repeat("R", 64))},
  };
  for (const auto& c : cases) EXPECT_EQ(characterOf(c.label, c.facts), c.expected) << c.what;
  // splitCharacterLabel cuts too: 65 "é" with no hyphen become a name of 64 "é".
  EXPECT_EQ(splitCharacterLabel(repeat("\u00e9", 65)), record(repeat("\u00e9", 64)));
}

// The label adds the realm in parentheses when there is one; the class line joins the
// specialisation with the class in title case; the title appends ", level N", or reads "Level N"
// alone when no class is known; the badge shows "Class not known yet" whenever the class line is
// empty.
TEST(CharacterLabels, TextsForACharacter) {
  const struct {
    std::optional<CharacterRecord> character;
    const char* label;
    const char* line;
    const char* title;
    const char* badge;
  } cases[] = {
      {record("Uther", "Lordaeron", "PALADIN", 40, "Protection"), "Uther (Lordaeron)",
       "Protection Paladin", "Protection Paladin, level 40", "Protection Paladin"},
      {record("Malfurion", {}, "DRUID", 60, "Feral Combat"), "Malfurion", "Feral Combat Druid",
       "Feral Combat Druid, level 60", "Feral Combat Druid"},
      {record("Rexxar", "Outland", "HUNTER"), "Rexxar (Outland)", "Hunter", "Hunter", "Hunter"},
      {record("Nobody", {}, {}, 12), "Nobody", "", "Level 12", "Class not known yet"},
      {record("Nobody"), "Nobody", "", "", "Class not known yet"},
      // A class that is not in the table reads as no class.
      {record("Arthas", {}, "DEATHKNIGHT", 80), "Arthas", "", "Level 80", "Class not known yet"},
  };
  for (const auto& c : cases) {
    // characterLabel and classTitle take a record, while classLine and badgeLabel take an
    // optional, whose nullopt case is checked after the loop.
    EXPECT_EQ(characterLabel(*c.character), c.label);
    EXPECT_EQ(classLine(c.character), c.line) << c.label;
    EXPECT_EQ(classTitle(*c.character), c.title) << c.label;
    EXPECT_EQ(badgeLabel(c.character), c.badge) << c.label;
  }
  EXPECT_EQ(classLine(std::nullopt), "");
  EXPECT_EQ(badgeLabel(std::nullopt), "Class not known yet");
}

// A Character owner yields its stored record when it has one, even over a different label; without
// a record its label is split at the first hyphen, so "Kul Tiras" keeps its space; an Account
// owner and one with no kind yield no character.
TEST(CharacterLabels, OwnerCharacter) {
  const CharacterRecord uther = record("Uther", "Lordaeron", "PALADIN", 40);
  const struct {
    OwnerRecord owner;
    std::optional<CharacterRecord> expected;
  } cases[] = {
      {{OwnerKind::Character, "Uther (Lordaeron)", uther}, uther},
      // A stored entry without its record still names its character by the label.
      {{OwnerKind::Character, "Jaina-Kul Tiras", std::nullopt}, record("Jaina", "Kul Tiras")},
      {{OwnerKind::Account, "Account", std::nullopt}, std::nullopt},
      {{std::nullopt, "Saved-variables", std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ownerCharacter(c.owner), c.expected) << c.owner.label;
}

TEST(CharacterLabels, ProbedFileGivesItsCharacter) {
  ProbeResult probed = probeSavedData(
      "QuillmarkCharDB = { character = { class = 'HUNTER', level = 42, name = 'Rexxar',"
      " talents = { 31, 11, 0 } } }");
  // The addon's text holds no realm, so the realm comes from the folder label, while name, class,
  // level and talents come from the probe; HUNTER at 42 with talents 31, 11, 0 reads as "Beast
  // Mastery".
  EXPECT_EQ(characterOf("Rexxar-Outland", probed.character),
            record("Rexxar", "Outland", "HUNTER", 42, "Beast Mastery"));
}

}  // namespace
}  // namespace quillmark
