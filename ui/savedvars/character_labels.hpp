// The character record of a saved-data file and the texts shown for it: pure
// rules over a character folder's name ("Name-Realm") and the facts the probe
// found, checked against the class table. Texts are English. A name or realm
// is cut at 64 characters, wherever it came from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/savedvars/character.hpp"
#include "ui/savedvars/owner.hpp"
#include "ui/savedvars/probe.hpp"

namespace quillmark {

// "Name-Realm" at its first hyphen; a label without one inside it (none, or
// only at its very start or end) is all name.
CharacterRecord splitCharacterLabel(std::string_view label);

// The label's record, improved field by field by the facts that pass the checks
// (non-empty texts, a class token, a whole level above 0); facts of the wrong
// type are ignored. The specialisation follows from the talents.
CharacterRecord characterOf(std::string_view label, const std::optional<ProbedCharacter>& facts);

// "{name} ({realm})", or the name alone.
std::string characterLabel(const CharacterRecord& character);

// "{spec} {class name}" or the class name; empty without a character or class.
std::string classLine(const std::optional<CharacterRecord>& character);

// The class line with ", level {level}", or "Level {level}" without a class line.
std::string classTitle(const CharacterRecord& character);

// The class line, or "Class not known yet".
std::string badgeLabel(const std::optional<CharacterRecord>& character);

// The owner's character; for a character owner without one, its label split.
std::optional<CharacterRecord> ownerCharacter(const OwnerRecord& owner);

}  // namespace quillmark
