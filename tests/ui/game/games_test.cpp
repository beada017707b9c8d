/*
 * Checks the two-way mapping between Game values and their stored keys, and each game's display
 * name.
 */
#include "ui/game/games.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(GameKeys, StoredKeysAndDisplayNames) {
  for (Game game : {Game::Forever, Game::Classic}) EXPECT_EQ(gameOfKey(gameKey(game)), game);
  EXPECT_EQ(gameKey(Game::Forever), "forever");
  EXPECT_EQ(gameKey(Game::Classic), "classic");
  EXPECT_EQ(gameName(Game::Forever), "WoW: Forever");
  EXPECT_EQ(gameName(Game::Classic), "WoW Classic Era");
  // Keys must match exactly: other letter case, product names and the empty string give nullopt.
  for (const char* other : {"", "Forever", "classic_era", "wowf"}) {
    EXPECT_EQ(gameOfKey(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace quillmark
