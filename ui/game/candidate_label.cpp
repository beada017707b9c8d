/*
 * Picks the label by precedence: a Yes or Likely verdict first, then a Classic folder judged by
 * its project, then Unknown, and anything else counts as neither game.
 */
#include "ui/game/candidate_label.hpp"

namespace quillmark {

CandidateLabel candidateLabel(const FolderCandidate& candidate) {
  if (candidate.verdict == Verdict::Yes) return {"WoW: Forever", "q-uncommon"};
  if (candidate.verdict == Verdict::Likely) return {"Looks like WoW: Forever", "q-rare"};
  // Runs only for verdicts other than Yes and Likely, so a Classic folder labelled `no` still gets
  // a Classic label.
  if (gameOfFolder(candidate) == Game::Classic) {
    if (candidate.project == kClassicProject) return {"WoW Classic Era", "q-uncommon"};
    return {"Looks like WoW Classic Era", "q-rare"};
  }
  if (candidate.verdict == Verdict::Unknown) return {"Not sure which game this is", "q-gold"};
  return {"Not WoW: Forever or Classic Era", "q-poor"};
}

}  // namespace quillmark
