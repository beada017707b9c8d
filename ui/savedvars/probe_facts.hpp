// What the saved-data probe keeps of each of the addon's four root tables: the
// scalars at the few dotted paths below the root that the result's fields are
// taken from ("game.project", "character.talents.2", ...). Every other path is
// dropped as soon as it is seen, so memory stays small whatever the file holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "ui/savedvars/probe.hpp"
#include "ui/savedvars/saved_value.hpp"

namespace quillmark {

struct RootFacts {
  std::optional<SavedValue> gameProject;
  std::optional<SavedValue> gameVersion;
  std::optional<SavedValue> gameBuild;
  std::optional<SavedValue> probeProjectId;
  std::optional<SavedValue> probeAddonVersion;
  std::optional<SavedValue> characterClass;
  std::optional<SavedValue> characterLevel;
  std::optional<SavedValue> characterName;
  std::optional<SavedValue> characterRealm;
  std::unordered_map<std::uint64_t, SavedValue> talents;  // by index, from 1

  // Keeps `value` when `path` is one the fields use; a later value replaces an earlier one.
  void record(std::string_view path, SavedValue value);
};

// The facts of "QuillmarkDB", "QuillmarkCharDB", "FernwrightDB" and
// "FernwrightCharDB", in the order in which the fields consult them.
using RootTables = std::array<RootFacts, 4>;

// Which of the root tables `name` is, or none.
std::optional<std::size_t> rootIndexOf(std::string_view name);

// No path that `record` keeps is longer than this.
inline constexpr std::size_t kLongestFactPath = 40;

// Takes each field from the first root table that supplies it.
ProbeResult settleFields(const RootTables& roots);

}  // namespace quillmark
