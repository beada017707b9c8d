// Ranking the detected flavor folders and proposing at most one per game. When
// the choice is not clear for either game nothing is proposed, so that the
// user chooses among all candidates. Pure.
#pragma once

#include "ui/game/folder_candidate.hpp"

#include <optional>
#include <vector>

namespace quillmark {

struct DetectionResult {
  std::vector<FolderCandidate> candidates;  // ranked, best first
  std::vector<FolderCandidate> picks;       // the Forever pick, then the Classic Era pick
  std::optional<FolderCandidate> chosen;    // the first pick

  friend bool operator==(const DetectionResult&, const DetectionResult&) = default;
};

// Lower is better: -1 the game's own Forever folder, 0 `yes`, 1 `likely`,
// 2 a Classic Era folder, 3 `unknown`, 4 anything else.
int candidateRank(const FolderCandidate& candidate);

// The candidates ranked (a stable sort: equal ranks keep their order) with the
// picks. The Forever pick is the one own Forever folder, else the one `yes`
// folder, else (with no `yes` at all) the one `likely` folder; the Classic Era
// pick is the first Classic Era folder. Two own Forever folders, two `yes`
// folders without an own one, two `likely` folders without a `yes`, or two
// Classic Era folders make the result ambiguous, and then nothing is picked.
DetectionResult pickFolders(std::vector<FolderCandidate> candidates);

}  // namespace quillmark
