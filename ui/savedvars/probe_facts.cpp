/*
 * Gathers probe facts per root table and settles them into one ProbeResult. The probe calls
 * rootIndexOf to pick a root's slot, then RootFacts::record with each kept value's dotted path.
 * record keeps only the known fact paths and numbered talent entries. settleFields takes each
 * result field from the first slot, in kRootNames order, that supplies it, so the current names
 * win over the legacy ones.
 */
#include "ui/savedvars/probe_facts.hpp"

#include <charconv>
#include <string>
#include <utility>

#include "ui/text/number_text.hpp"

namespace quillmark {
namespace {

// The index is the slot in RootTables, and settling prefers lower slots, so this order sets
// precedence.
constexpr std::array<std::string_view, 4> kRootNames = {"QuillmarkDB", "QuillmarkCharDB",
                                                        "FernwrightDB", "FernwrightCharDB"};

// Member pointers let record assign whichever field matches the path from one table.
constexpr std::pair<std::string_view, std::optional<SavedValue> RootFacts::*> kFactPaths[] = {
    {"game.project", &RootFacts::gameProject},
    {"game.version", &RootFacts::gameVersion},
    {"game.build", &RootFacts::gameBuild},
    {"probe.projectID", &RootFacts::probeProjectId},
    {"probe.addonVersion", &RootFacts::probeAddonVersion},
    {"character.class", &RootFacts::characterClass},
    {"character.level", &RootFacts::characterLevel},
    {"character.name", &RootFacts::characterName},
    {"character.realm", &RootFacts::characterRealm},
};

constexpr std::string_view kTalentsPrefix = "character.talents.";
constexpr std::size_t kLongestIndex = 19;  // digits that always fit in 64 bits
static_assert(kTalentsPrefix.size() + kLongestIndex <= kLongestFactPath);

// Positional indices appear in paths as 1, 2, 3: no sign, point or leading zero.
std::optional<std::uint64_t> indexOf(std::string_view text) {
  // Rejects "0" and leading zeros such as "01", and rejects more than 19 digits before any
  // parsing.
  if (text.empty() || text.size() > kLongestIndex || text[0] == '0') return std::nullopt;
  std::uint64_t index = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  // from_chars fails on overflow, and a trailing non-digit such as "3a" leaves `end` short.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return index;
}

// Tells a recorded null apart from a value that was never recorded.
bool present(const std::optional<SavedValue>& value) { return value && !value->isNull(); }

// The text of a build: never null here.
std::string scalarText(const SavedValue& value) {
  if (value.isText()) return value.asText();
  if (value.isNumber()) return numberText(value.asNumber());
  return value.asBool() ? "true" : "false";
}

std::optional<double> projectOf(const RootFacts& facts) {
  // A present game.project is used even when it is not a number: game.project "x" with
  // probe.projectID 5 gives none.
  const auto& value = present(facts.gameProject) ? facts.gameProject : facts.probeProjectId;
  if (value && value->isNumber()) return value->asNumber();
  return std::nullopt;
}

std::optional<std::string> clientVersionOf(const RootFacts& facts) {
  if (!facts.gameVersion || !facts.gameVersion->isText()) return std::nullopt;
  std::string version = facts.gameVersion->asText();
  // Version "1.2" with build 345 gives "1.2.345"; a boolean build appends "true" or "false".
  if (present(facts.gameBuild)) version += "." + scalarText(*facts.gameBuild);
  return version;
}

std::optional<std::string> addonVersionOf(const RootFacts& facts) {
  if (!facts.probeAddonVersion || !facts.probeAddonVersion->isText()) return std::nullopt;
  return facts.probeAddonVersion->asText();
}

std::optional<ProbedCharacter> characterOf(const RootFacts& facts) {
  // A character is reported if any character field was recorded, even as null, or if talent 1
  // exists.
  if (!facts.characterClass && !facts.characterLevel && !facts.characterName &&
      !facts.characterRealm && !facts.talents.contains(1)) {
    return std::nullopt;
  }
  ProbedCharacter character{facts.characterClass, facts.characterLevel, facts.characterName,
                            facts.characterRealm, std::nullopt};
  std::vector<SavedValue> talents;
  // Talents are read from 1 upward and stop at the first gap: entries 1, 2 and 4 give two talents.
  for (std::uint64_t i = 1;; ++i) {
    auto entry = facts.talents.find(i);
    if (entry == facts.talents.end()) break;
    talents.push_back(entry->second);
  }
  if (!talents.empty()) character.talents = std::move(talents);
  return character;
}

template <typename Field>
auto firstSupplied(const RootTables& roots, Field field) -> decltype(field(roots[0])) {
  for (const RootFacts& facts : roots) {
    // The first root whose field yields a value supplies it; roots yielding none are passed over.
    if (auto value = field(facts)) return value;
  }
  return std::nullopt;
}

}  // namespace

void RootFacts::record(std::string_view path, SavedValue value) {
  for (const auto& [factPath, field] : kFactPaths) {
    if (path == factPath) {
      // A later value at the same path replaces the earlier one.
      this->*field = std::move(value);
      return;
    }
  }
  if (path.starts_with(kTalentsPrefix)) {
    if (auto index = indexOf(path.substr(kTalentsPrefix.size()))) {
      talents.insert_or_assign(*index, std::move(value));
    }
  }
}

// Any other name gives none, and nothing under that table is then kept.
std::optional<std::size_t> rootIndexOf(std::string_view name) {
  for (std::size_t i = 0; i < kRootNames.size(); ++i) {
    if (kRootNames[i] == name) return i;
  }
  return std::nullopt;
}

ProbeResult settleFields(const RootTables& roots) {
  return ProbeResult{firstSupplied(roots, projectOf), firstSupplied(roots, clientVersionOf),
                     firstSupplied(roots, addonVersionOf), firstSupplied(roots, characterOf)};
}

}  // namespace quillmark
