/*
 * Checks the JSON form of saved folder records. folderRecordJson and folderListJson write records,
 * and folderRecordFromJson and folderListFromJson read them back, filling in defaults for odd
 * members and dropping only entries that name no folder.
 */
#include "ui/game/folder_record_json.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using nlohmann::json;

TEST(FolderRecordJson, ReadsWhatItWrites) {
  const std::vector<FolderRecord> records{
      {"C:\\Games\\World of Warcraft\\_forever_", "_forever_", "1.63.0.1200", Game::Forever},
      {"/games/wow/_classic_era_", "_classic_era_", std::nullopt, Game::Classic},
  };
  EXPECT_EQ(folderListFromJson(folderListJson(records)), records);
  // A missing buildVersion is left out of the object, and the game is stored by its key.
  EXPECT_EQ(folderRecordJson(records[1]),
            (json{{"path", "/games/wow/_classic_era_"}, {"folderName", "_classic_era_"}, {"game", "classic"}}));
  EXPECT_EQ(folderListJson({}), json::array());
}

TEST(FolderRecordJson, ReadsTolerantlyAndDropsOnlyWhatNamesNoFolder) {
  struct Case {
    const char* name;
    json stored;
    std::optional<FolderRecord> read;
  };
  // A missing folderName comes from the path's last part ("/wow/_x_" gives "_x_"), and a missing
  // game means Forever. An unknown game key, a missing, empty or non-text path, or a non-object
  // gives nullopt.
  const Case cases[] = {
      {"no game counts as Forever", {{"path", "/wow/_x_"}, {"folderName", "_x_"}},
       FolderRecord{"/wow/_x_", "_x_", std::nullopt, Game::Forever}},
      {"wrongly typed members take their defaults",
       {{"path", "/wow/_x_"}, {"folderName", 7}, {"buildVersion", 1.15}, {"game", nullptr}},
       FolderRecord{"/wow/_x_", "_x_", std::nullopt, Game::Forever}},
      {"a game this program does not know", {{"path", "/wow/_x_"}, {"game", "retail"}}, std::nullopt},
      {"no path", {{"folderName", "_x_"}, {"game", "classic"}}, std::nullopt},
      {"an empty path", {{"path", ""}}, std::nullopt},
      {"a path that is not text", {{"path", 3}}, std::nullopt},
      {"not an object", json::array({"/wow/_x_"}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(folderRecordFromJson(c.stored), c.read) << c.name;

  // Bad entries in a list are skipped one by one, and the remaining records keep their order.
  json list = json::array({{{"path", "/wow/_a_"}, {"game", "classic"}}, "damaged", {{"game", "forever"}},
                           {{"path", "/wow/_b_"}}});
  EXPECT_EQ(folderListFromJson(list),
            (std::vector<FolderRecord>{{"/wow/_a_", "_a_", std::nullopt, Game::Classic},
                                       {"/wow/_b_", "_b_", std::nullopt, Game::Forever}}));
  // A stored value that is not an array reads as an empty list.
  EXPECT_TRUE(folderListFromJson(json{{"path", "/wow/_a_"}}).empty());
}

}  // namespace
}  // namespace quillmark
