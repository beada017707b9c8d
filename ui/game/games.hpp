// The two games the program knows, by their keys ("forever" and "classic") as
// stored in the settings, with their display names and the game project number
// the addon writes into their saved data.
#pragma once

#include <optional>
#include <string_view>

namespace quillmark {

enum class Game { Forever, Classic };

inline constexpr double kForeverProject = 18;
inline constexpr double kClassicProject = 2;

// "forever" or "classic".
std::string_view gameKey(Game game);

// The game of a stored key, or none for any other text.
std::optional<Game> gameOfKey(std::string_view key);

// "WoW: Forever" or "WoW Classic Era".
std::string_view gameName(Game game);

}  // namespace quillmark
