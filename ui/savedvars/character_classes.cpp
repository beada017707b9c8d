/*
 * Looks up classes by exact token in a fixed table of nine. It also derives a character's
 * specialisation from its talent points: the tree with the single largest whole, non-negative
 * count above zero, when the level is unknown or at least 5. The icon lookups search only one
 * class's trees, and iconUrl joins an icon name onto the configured icon host.
 */
#include "ui/savedvars/character_classes.hpp"

#include <algorithm>
#include <cmath>

#include "config/interface_settings.hpp"

namespace quillmark {
namespace {

// Each entry's trees follow the order of the talent list: talents[i] counts the points in
// trees[i].
constexpr std::array<CharacterClass, 9> kClasses = {{
    {"WARRIOR", "Warrior", "#C69B6D", "classicon_warrior", "sword-fill",
     {{{"Arms", "ability_rogue_eviscerate"},
       {"Fury", "ability_warrior_innerrage"},
       {"Protection", "inv_shield_06"}}}},
    {"PALADIN", "Paladin", "#F48CBA", "classicon_paladin", "shield-fill",
     {{{"Holy", "spell_holy_holybolt"},
       {"Protection", "spell_holy_devotionaura"},
       {"Retribution", "spell_holy_auraoflight"}}}},
    {"HUNTER", "Hunter", "#AAD372", "classicon_hunter", "paw-print-fill",
     {{{"Beast Mastery", "ability_hunter_beasttaming"},
       {"Marksmanship", "ability_marksmanship"},
       {"Survival", "ability_hunter_swiftstrike"}}}},
    {"ROGUE", "Rogue", "#FFF468", "classicon_rogue", "knife-fill",
     {{{"Assassination", "ability_rogue_eviscerate"},
       {"Combat", "ability_backstab"},
       {"Subtlety", "ability_stealth"}}}},
    {"PRIEST", "Priest", "#FFFFFF", "classicon_priest", "sun-fill",
     {{{"Discipline", "spell_holy_wordfortitude"},
       {"Holy", "spell_holy_guardianspirit"},
       {"Shadow", "spell_shadow_shadowwordpain"}}}},
    {"SHAMAN", "Shaman", "#0070DD", "classicon_shaman", "lightning-fill",
     {{{"Elemental", "spell_nature_lightning"},
       {"Enhancement", "spell_nature_lightningshield"},
       {"Restoration", "spell_nature_magicimmunity"}}}},
    {"MAGE", "Mage", "#3FC7EB", "classicon_mage", "snowflake-fill",
     {{{"Arcane", "spell_holy_magicalsentry"},
       {"Fire", "spell_fire_firebolt02"},
       {"Frost", "spell_frost_frostbolt02"}}}},
    {"WARLOCK", "Warlock", "#8788EE", "classicon_warlock", "skull-fill",
     {{{"Affliction", "spell_shadow_deathcoil"},
       {"Demonology", "spell_shadow_metamorphosis"},
       {"Destruction", "spell_shadow_rainoffire"}}}},
    {"DRUID", "Druid", "#FF7C0A", "classicon_druid", "leaf-fill",
     {{{"Balance", "spell_nature_starfall"},
       {"Feral Combat", "ability_racial_bearform"},
       {"Restoration", "spell_nature_healingtouch"}}}},
}};

// Below this level the talent points say too little about a specialisation.
constexpr double kFirstSpecLevel = 5;

// Zero passes, so an untouched tree counts. NaN, infinities, negatives and fractions fail, and one
// failing count discards the whole list.
bool isWholeAtLeastZero(const SavedValue& value) {
  if (!value.isNumber()) return false;
  double x = value.asNumber();
  return std::isfinite(x) && x >= 0 && std::floor(x) == x;
}

}  // namespace

std::span<const CharacterClass> classTable() { return kClasses; }

// This is a linear search over nine entries. The pointer it returns points into static storage, so
// it stays valid for the whole program.
const CharacterClass* findClass(std::string_view token) {
  auto found = std::find_if(kClasses.begin(), kClasses.end(),
                            [&](const CharacterClass& c) { return c.token == token; });
  return found == kClasses.end() ? nullptr : &*found;
}

bool isClassToken(const SavedValue& value) {
  return value.isText() && findClass(value.asText()) != nullptr;
}

const TalentTree* specFromTalents(std::string_view classToken,
                                  const std::optional<std::vector<SavedValue>>& talents,
                                  std::optional<double> level) {
  const CharacterClass* cls = findClass(classToken);
  // An unknown class, including the empty token characterOf passes when no class was found, gives
  // nothing. So does a talent list whose length differs from the class's three trees.
  if (!cls || !talents || talents->size() != cls->trees.size()) return nullptr;
  if (!std::all_of(talents->begin(), talents->end(), isWholeAtLeastZero)) return nullptr;
  // An unknown level does not block the guess; only a known level below 5 does.
  if (level && *level < kFirstSpecLevel) return nullptr;

  // Tracks the first index with the highest count and whether another entry ties it. For 10, 31,
  // 10, tree 1 wins. For 20, 20, 11, the tie leaves none. A later higher count clears the tie, so
  // 5, 5, 40 picks tree 2.
  std::size_t largest = 0;
  bool shared = false;
  for (std::size_t i = 1; i < talents->size(); ++i) {
    double points = (*talents)[i].asNumber();
    double best = (*talents)[largest].asNumber();
    if (points > best) {
      largest = i;
      shared = false;
    } else if (points == best) {
      shared = true;
    }
  }
  // A tie for the top, or no points at all, gives no specialisation.
  if (shared || (*talents)[largest].asNumber() == 0) return nullptr;
  return &cls->trees[largest];
}

std::optional<std::string_view> specIcon(std::string_view classToken, std::string_view spec) {
  const CharacterClass* cls = findClass(classToken);
  if (!cls) return std::nullopt;
  for (const TalentTree& tree : cls->trees) {
    if (tree.name == spec) return tree.icon;
  }
  return std::nullopt;
}

std::optional<std::string_view> classIcon(std::string_view classToken) {
  const CharacterClass* cls = findClass(classToken);
  if (!cls) return std::nullopt;
  return cls->icon;
}

// With the default size 56 and the icon "inv_shield_06", the address is the icon host followed by
// "/us/icons/56/inv_shield_06.jpg".
std::string iconUrl(std::string_view icon, int size) {
  return std::string(interfaceSettings().iconHost) + "/us/icons/" +
         std::to_string(size) + "/" + std::string(icon) + ".jpg";
}

}  // namespace quillmark
