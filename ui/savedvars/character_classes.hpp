// The game's character classes as the screens know them: the nine classes with
// their names, colours, icons and badge glyphs, and the three talent trees of
// each. The table is fixed data that lives for the whole program.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/savedvars/saved_value.hpp"

namespace quillmark {

struct TalentTree {
  std::string_view name;
  std::string_view icon;
};

struct CharacterClass {
  std::string_view token;   // "WARRIOR"
  std::string_view name;    // "Warrior"
  std::string_view colour;  // "#C69B6D"
  std::string_view icon;    // the class picture
  std::string_view glyph;   // shown on the badge when no picture is available
  std::array<TalentTree, 3> trees;
};

// The badge's glyph for a character whose class is not known, and for the account.
inline constexpr std::string_view kUnknownClassGlyph = "user-fill";
inline constexpr std::string_view kAccountGlyph = "user-circle-fill";

// The nine classes in their fixed order.
std::span<const CharacterClass> classTable();

// The class of a token, or nullptr. Tokens match exactly (upper case).
const CharacterClass* findClass(std::string_view token);

// True for a text that is one of the nine tokens exactly (upper case).
bool isClassToken(const SavedValue& value);

// The tree the talents point to: three whole numbers of at least 0 with a single
// largest entry above 0, for a class of the table, at a level of 5 or more or an
// unknown one. An empty class is none. Else nullptr.
const TalentTree* specFromTalents(std::string_view classToken,
                                  const std::optional<std::vector<SavedValue>>& talents,
                                  std::optional<double> level);

// The icon of the tree named `spec` within the class, or none. Tree names repeat
// across classes, so a tree is only ever looked up within its class.
std::optional<std::string_view> specIcon(std::string_view classToken, std::string_view spec);
std::optional<std::string_view> classIcon(std::string_view classToken);

// The address of a game icon picture on the publisher's icon host.
std::string iconUrl(std::string_view icon, int size = 56);

}  // namespace quillmark
