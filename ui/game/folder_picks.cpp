/*
 * Ranks the candidates with candidateRank and picks at most one folder per game from the ranked
 * list. The picks are collected in sorted order, so the Classic Era pick is the best-ranked
 * Classic folder and ties keep their detection order.
 */
#include "ui/game/folder_picks.hpp"

#include <algorithm>

namespace quillmark {

int candidateRank(const FolderCandidate& candidate) {
  if (isForeverOwnFolder(candidate)) return -1;
  if (candidate.verdict == Verdict::Yes) return 0;
  if (candidate.verdict == Verdict::Likely) return 1;
  // Tested after Yes and Likely, so a folder ranked here has a No or Unknown verdict.
  if (gameOfFolder(candidate) == Game::Classic) return 2;
  if (candidate.verdict == Verdict::Unknown) return 3;
  return 4;
}

DetectionResult pickFolders(std::vector<FolderCandidate> candidates) {
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    return candidateRank(a) < candidateRank(b);
  });

  // Pointers into candidates stay valid until the move at the end, and the picks are copied before
  // it.
  std::vector<const FolderCandidate*> yes, likely, classic, own;
  for (const FolderCandidate& c : candidates) {
    if (c.verdict == Verdict::Yes) {
      yes.push_back(&c);
      if (isForeverOwnFolder(c)) own.push_back(&c);
    } else if (c.verdict == Verdict::Likely) {
      likely.push_back(&c);
    } else if (gameOfFolder(c) == Game::Classic) {
      classic.push_back(&c);
    }
  }

  const FolderCandidate* forever = nullptr;
  if (own.size() == 1) {
    forever = own.front();
  } else if (yes.size() == 1) {
    forever = yes.front();
  } else if (yes.empty() && likely.size() == 1) {
    forever = likely.front();
  }
  // An ambiguous Classic list also drops the Forever pick. One own folder plus another Yes folder
  // is not ambiguous and picks the own folder; two Likely folders with one Yes folder pick the Yes
  // folder.
  bool ambiguous = own.size() >= 2 || (own.empty() && yes.size() >= 2) ||
                   (yes.empty() && likely.size() >= 2) || classic.size() >= 2;

  DetectionResult result;
  if (!ambiguous) {
    if (forever) result.picks.push_back(*forever);
    if (!classic.empty()) result.picks.push_back(*classic.front());
  }
  if (!result.picks.empty()) result.chosen = result.picks.front();
  result.candidates = std::move(candidates);
  return result;
}

}  // namespace quillmark
