/*
 * Builds a character record from a folder label and the probed facts, and renders the texts shown
 * for it. splitCharacterLabel gives the base record. characterOf then replaces name and realm with
 * non-empty probed texts, takes the class only when it is a known token, and derives the
 * specialisation after class and level are settled. Every name and realm passes through
 * boundedName.
 */
#include "ui/savedvars/character_labels.hpp"

#include <cmath>

#include "ui/savedvars/character_classes.hpp"
#include "ui/text/number_text.hpp"

namespace quillmark {
namespace {

// Names and realms come from outside, from a folder's name or a saved-data
// file, and each is kept several times in the upload record: they are cut so
// that no file can make that record larger than its reader accepts.
constexpr std::size_t kMaxNameCharacters = 64;

// The text's first kMaxNameCharacters characters, cut before a lead byte so
// that a UTF-8 sequence is never split.
std::string boundedName(std::string_view text) {
  // The counter holds the lead bytes seen so far, and the cut happens at the 65th one. So "é" (two
  // bytes) counts once, and a 70-character name keeps 64.
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool continuation = (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    if (!continuation && characters++ == kMaxNameCharacters) return std::string(text.substr(0, at));
  }
  return std::string(text);
}

std::optional<std::string> nonEmptyText(const std::optional<SavedValue>& value) {
  if (!value || !value->isText() || value->asText().empty()) return std::nullopt;
  return boundedName(value->asText());
}

std::optional<double> levelOf(const std::optional<SavedValue>& value) {
  if (!value || !value->isNumber()) return std::nullopt;
  double level = value->asNumber();
  // Unlike talent counts, a level of 0 is refused, so a stored level is always at least 1.
  if (!std::isfinite(level) || level <= 0 || std::floor(level) != level) return std::nullopt;
  return level;
}

}  // namespace

CharacterRecord splitCharacterLabel(std::string_view label) {
  CharacterRecord character;
  std::size_t hyphen = label.find('-');
  // A leading or trailing hyphen would leave an empty name or realm, so such a label stays whole:
  // "-Realm" becomes the name "-Realm".
  if (hyphen == std::string_view::npos || hyphen == 0 || hyphen + 1 == label.size()) {
    character.name = boundedName(label);
  } else {
    // Only the first hyphen splits: "Ann-Silver-Hand" gives the name "Ann" and the realm
    // "Silver-Hand".
    character.name = boundedName(label.substr(0, hyphen));
    character.realm = boundedName(label.substr(hyphen + 1));
  }
  return character;
}

CharacterRecord characterOf(std::string_view label, const std::optional<ProbedCharacter>& facts) {
  CharacterRecord character = splitCharacterLabel(label);
  if (!facts) return character;
  if (auto name = nonEmptyText(facts->name)) character.name = *name;
  if (auto realm = nonEmptyText(facts->realm)) character.realm = *realm;
  if (facts->classValue && isClassToken(*facts->classValue)) {
    character.classToken = facts->classValue->asText();
  }
  // The level is always replaced, and becomes none when the probed value fails the checks; the
  // label itself never carries a level.
  character.level = levelOf(facts->level);
  if (const TalentTree* tree = specFromTalents(character.classToken.value_or(""), facts->talents,
                                               character.level)) {
    character.spec = std::string(tree->name);
  }
  return character;
}

std::string characterLabel(const CharacterRecord& character) {
  if (!character.realm) return character.name;
  return character.name + " (" + *character.realm + ")";
}

std::string classLine(const std::optional<CharacterRecord>& character) {
  if (!character || !character->classToken) return "";
  const CharacterClass* cls = findClass(*character->classToken);
  if (!cls) return "";
  std::string name(cls->name);
  return character->spec ? *character->spec + " " + name : name;
}

std::string classTitle(const CharacterRecord& character) {
  std::string line = classLine(character);
  if (!character.level) return line;
  std::string level = numberText(*character.level);
  // A class line "Fury Warrior" gives "Fury Warrior, level N", and no class line gives "Level N",
  // where N is the level's number text.
  return line.empty() ? "Level " + level : line + ", level " + level;
}

std::string badgeLabel(const std::optional<CharacterRecord>& character) {
  std::string line = classLine(character);
  return line.empty() ? "Class not known yet" : line;
}

std::optional<CharacterRecord> ownerCharacter(const OwnerRecord& owner) {
  if (owner.character) return owner.character;
  if (owner.kind == OwnerKind::Character) return splitCharacterLabel(owner.label);
  return std::nullopt;
}

}  // namespace quillmark
