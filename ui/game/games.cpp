/*
 * Maps each Game to its settings key and its display name, and maps a stored key back to its Game.
 */
#include "ui/game/games.hpp"

namespace quillmark {

std::string_view gameKey(Game game) { return game == Game::Forever ? "forever" : "classic"; }

// Matching is exact and case-sensitive, so "Forever" gives none.
std::optional<Game> gameOfKey(std::string_view key) {
  if (key == "forever") return Game::Forever;
  if (key == "classic") return Game::Classic;
  return std::nullopt;
}

std::string_view gameName(Game game) {
  return game == Game::Forever ? "WoW: Forever" : "WoW Classic Era";
}

}  // namespace quillmark
