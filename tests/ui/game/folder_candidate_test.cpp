/*
 * Checks the building blocks of a folder's verdict: the build forms of Forever and Classic Era,
 * the test for the game's own Forever folder, and gameOfFolder, which weighs verdict, project,
 * folder name, flavor and build.
 */
#include "ui/game/folder_candidate.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(FolderBuilds, ForeverAndClassicEraBuildForms) {
  struct Case {
    const char* build;
    bool forever;
    bool classicEra;
  };
  const Case cases[] = {
      {"1.63.0.1200", true, false}, {"1.60.", true, false},      {"1.6.0.1", false, false},
      {"1.600.1", false, false},    {"11.63.0", false, false},   {"1.6a.0", false, false},
      {"1.15.7.61582", false, true}, {"1.15", false, false},     {"1.150.0", false, false},
      {"2.1.15.0", false, false},   {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isForeverBuild(c.build), c.forever) << c.build;
    EXPECT_EQ(isClassicEraBuild(c.build), c.classicEra) << c.build;
  }
}

TEST(FolderCandidate, OwnForeverFolderByFlavorOrName) {
  struct Case {
    FolderCandidate candidate;
    bool own;
  };
  // The name _forever_ counts in any letter case, whatever the flavor. The flavor wowf counts only
  // exactly, so WOWF and wowf_ptr do not. The name "forever" without underscores does not count.
  const Case cases[] = {
      {{.folderName = "_forever_"}, true},
      {{.folderName = "_FOREVER_", .flavor = "wow"}, true},
      {{.folderName = "_classic_beta_", .flavor = "wowf"}, true},
      {{.folderName = "_classic_beta_", .flavor = "WOWF"}, false},
      {{.folderName = "_forever_ptr_", .flavor = "wowf_ptr"}, false},
      {{.folderName = "forever"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isForeverOwnFolder(c.candidate), c.own) << c.candidate.folderName;
  }
}

TEST(FolderCandidate, GameOfFolder) {
  struct Case {
    const char* name;
    FolderCandidate candidate;
    std::optional<Game> game;
  };
  // A Yes or Likely verdict means Forever whatever the folder name. Project 2 means Classic, and
  // any other project gives no game even for a Classic Era folder. Otherwise, Classic Era by
  // folder name (any letter case) or by flavor counts as Classic when the build is a 1.15 Era
  // build or is unknown. A 1.14.4 build, or an Era build under another flavor, gives no game.
  const Case cases[] = {
      {"a yes verdict", {.folderName = "_classic_era_", .verdict = Verdict::Yes}, Game::Forever},
      {"a likely verdict", {.folderName = "_beta_", .verdict = Verdict::Likely}, Game::Forever},
      {"saved data of project 2",
       {.folderName = "_beta_", .verdict = Verdict::No, .project = 2}, Game::Classic},
      {"saved data of another project outweighs the folder name",
       {.folderName = "_classic_era_", .buildVersion = "1.15.7", .verdict = Verdict::No,
        .project = 5},
       std::nullopt},
      {"a Classic Era folder with a Classic Era build",
       {.folderName = "_Classic_Era_", .buildVersion = "1.15.7", .verdict = Verdict::No},
       Game::Classic},
      {"a Classic Era folder of unknown build",
       {.folderName = "_classic_era_", .verdict = Verdict::Unknown}, Game::Classic},
      {"a Classic Era flavor under another folder name",
       {.folderName = "_era_", .flavor = "wow_classic_era", .buildVersion = "1.15.2",
        .verdict = Verdict::No},
       Game::Classic},
      {"a Classic Era folder with another build",
       {.folderName = "_classic_era_", .buildVersion = "1.14.4", .verdict = Verdict::No},
       std::nullopt},
      {"a Classic Era build in another folder",
       {.folderName = "_anniversary_", .flavor = "wow_anniversary", .buildVersion = "1.15.7",
        .verdict = Verdict::No},
       std::nullopt},
      {"an unknown folder", {.folderName = "_ptr_", .verdict = Verdict::Unknown}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(gameOfFolder(c.candidate), c.game) << c.name;
}

}  // namespace
}  // namespace quillmark
