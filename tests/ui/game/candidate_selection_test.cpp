/*
 * Checks which folder candidates may be chosen, which game each counts as, and how toggleSelection
 * changes a list of chosen folders. Each toggle returns a new list holding at most one folder per
 * game. A folder already in the list is taken out by its path, whatever its verdict now is.
 */
#include "ui/game/candidate_selection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

// Beta is Likely, so it counts as Forever. Ptr is Unknown. Era has a No verdict with a Classic Era
// build. Anniversary has its own flavor, so the tests expect it to be unusable.
const FolderCandidate kBeta{.path = "/wow/_beta_", .folderName = "_beta_",
                            .buildVersion = "1.63.0.1", .verdict = Verdict::Likely};
const FolderCandidate kPtr{.path = "/wow/_ptr_", .folderName = "_ptr_",
                           .verdict = Verdict::Unknown};
const FolderCandidate kEra{.path = "/wow/_classic_era_", .folderName = "_classic_era_",
                           .buildVersion = "1.15.7.1", .verdict = Verdict::No};
const FolderCandidate kAnniversary{.path = "/wow/_anniversary_", .folderName = "_anniversary_",
                                   .flavor = "wow_anniversary", .buildVersion = "1.15.7.1",
                                   .verdict = Verdict::No};

// Reduces a selection to its paths, so that both the content and the order of the list are
// compared.
std::vector<std::string> pathsOf(const std::vector<FolderCandidate>& candidates) {
  std::vector<std::string> paths;
  for (const auto& c : candidates) paths.push_back(c.path);
  return paths;
}

TEST(CandidateSelection, WhichFoldersMayBeChosenAndAsWhichGame) {
  struct Case {
    FolderCandidate candidate;
    bool usable;
    Game game;
  };
  // A No verdict with project 2 is usable as Classic even with no folder name or build. An
  // unusable folder still reports Forever from gameOfChoice.
  const Case cases[] = {
      {kBeta, true, Game::Forever},
      {kPtr, true, Game::Forever},
      {kEra, true, Game::Classic},
      {kAnniversary, false, Game::Forever},
      {{.path = "/wow/_x_", .verdict = Verdict::No, .project = 2}, true, Game::Classic},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canUseCandidate(c.candidate), c.usable) << c.candidate.path;
    EXPECT_EQ(gameOfChoice(c.candidate), c.game) << c.candidate.path;
  }
}

TEST(CandidateSelection, ToggleKeepsOneFolderPerGame) {
  std::vector<FolderCandidate> selection;
  // A folder of a new game goes to the end of the list. A folder of a game already present
  // replaces that folder, which is why ptr ends up after era.
  selection = toggleSelection(selection, kBeta);
  EXPECT_EQ(pathsOf(selection), (std::vector<std::string>{"/wow/_beta_"}));
  selection = toggleSelection(selection, kEra);
  EXPECT_EQ(pathsOf(selection), (std::vector<std::string>{"/wow/_beta_", "/wow/_classic_era_"}));

  // An undetermined folder counts as Forever, so it replaces the Forever folder.
  selection = toggleSelection(selection, kPtr);
  EXPECT_EQ(pathsOf(selection), (std::vector<std::string>{"/wow/_classic_era_", "/wow/_ptr_"}));

  // An unusable folder that is not already in the list leaves the selection unchanged.
  selection = toggleSelection(selection, kAnniversary);
  EXPECT_EQ(pathsOf(selection), (std::vector<std::string>{"/wow/_classic_era_", "/wow/_ptr_"}));

  // Toggling a folder that is already present removes it.
  selection = toggleSelection(selection, kEra);
  EXPECT_EQ(pathsOf(selection), (std::vector<std::string>{"/wow/_ptr_"}));
}

TEST(CandidateSelection, ToggleDeselectsByPathEvenWhenTheFolderCannotBeChosen) {
  FolderCandidate rejudged = kBeta;
  rejudged.verdict = Verdict::No;
  rejudged.buildVersion = "3.4.3.1";
  std::vector<FolderCandidate> selection = toggleSelection({kEra, kBeta}, rejudged);
  EXPECT_EQ(pathsOf(selection), (std::vector<std::string>{"/wow/_classic_era_"}));
}

}  // namespace
}  // namespace quillmark
