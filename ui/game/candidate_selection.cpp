/*
 * Keeps at most one candidate per game, matching candidates by path alone. The selection is taken
 * by value and returned, so the caller replaces its own copy.
 */
#include "ui/game/candidate_selection.hpp"

#include <algorithm>

namespace quillmark {

bool canUseCandidate(const FolderCandidate& candidate) {
  return candidate.verdict != Verdict::No || gameOfFolder(candidate) == Game::Classic;
}

Game gameOfChoice(const FolderCandidate& candidate) {
  return gameOfFolder(candidate).value_or(Game::Forever);
}

std::vector<FolderCandidate> toggleSelection(std::vector<FolderCandidate> selection,
                                             const FolderCandidate& candidate) {
  auto samePath = [&](const FolderCandidate& c) { return c.path == candidate.path; };
  // Deselecting comes before the usability check, so clicking a selected folder always removes it.
  if (std::any_of(selection.begin(), selection.end(), samePath)) {
    std::erase_if(selection, samePath);
    return selection;
  }
  if (!canUseCandidate(candidate)) return selection;
  Game game = gameOfChoice(candidate);
  // Removes the selected folder of the same game. A candidate whose game is undetermined counts as
  // Forever here, so it replaces a Forever choice.
  std::erase_if(selection, [&](const FolderCandidate& c) { return gameOfChoice(c) == game; });
  selection.push_back(candidate);
  return selection;
}

}  // namespace quillmark
