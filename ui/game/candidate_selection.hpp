// The user's own choice among the detected folders, when detection proposed
// none: which candidates may be chosen, which game a chosen one counts as,
// and the toggle that keeps at most one folder per game selected. Pure.
#pragma once

#include "ui/game/folder_candidate.hpp"

#include <vector>

namespace quillmark {

// Any folder but one judged `no`, unless that one is a Classic Era folder.
bool canUseCandidate(const FolderCandidate& candidate);

// The detected game, or Forever for a folder whose game is undetermined.
Game gameOfChoice(const FolderCandidate& candidate);

// Deselects the candidate when one with its path is selected; else, when it
// may be used, selects it in place of any selected folder of its game; else
// leaves the selection as it is.
std::vector<FolderCandidate> toggleSelection(std::vector<FolderCandidate> selection,
                                             const FolderCandidate& candidate);

}  // namespace quillmark
