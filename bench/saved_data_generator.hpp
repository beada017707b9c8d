// Benchmark data: the text of a realistic `Quillmark.lua` as the game writes it.
// One root table `QuillmarkDB` with the addon's `game`, `probe`, `character` and
// `settings` tables and a long `events` list of play records, laid out the game's
// way: tab indentation, `["key"] = value,` lines and `-- [n]` after list entries.
// The same target and seed always give the same bytes, on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillmark::bench {

// The text is as long as fits in targetBytes without cutting an event record
// (never longer, unless targetBytes is smaller than the fixed tables alone).
std::string generateSavedData(std::size_t targetBytes, std::uint64_t seed = 1);

}  // namespace quillmark::bench
