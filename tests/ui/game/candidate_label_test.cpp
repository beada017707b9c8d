/*
 * Checks the label text and colour tone that candidateLabel gives a folder candidate. The result
 * depends on the verdict, the folder name, the flavor and build, and the project found in saved
 * data.
 */
#include "ui/game/candidate_label.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(CandidateLabel, LabelAndToneByVerdictAndGame) {
  struct Case {
    FolderCandidate candidate;
    const char* label;
    const char* tone;
  };
  // A Yes verdict or project 2 gives a sure label in q-uncommon. A Likely verdict, or a Classic
  // Era folder name with a No or Unknown verdict, gives a "Looks like" label in q-rare. Any other
  // Unknown folder gives q-gold. Another flavor or another project gives q-poor.
  const Case cases[] = {
      {{.folderName = "_forever_", .verdict = Verdict::Yes}, "WoW: Forever", "q-uncommon"},
      {{.folderName = "_beta_", .verdict = Verdict::Likely}, "Looks like WoW: Forever", "q-rare"},
      {{.folderName = "_beta_", .verdict = Verdict::No, .project = 2}, "WoW Classic Era",
       "q-uncommon"},
      {{.folderName = "_classic_era_", .buildVersion = "1.15.7", .verdict = Verdict::No},
       "Looks like WoW Classic Era", "q-rare"},
      {{.folderName = "_classic_era_", .verdict = Verdict::Unknown}, "Looks like WoW Classic Era",
       "q-rare"},
      {{.folderName = "_ptr_", .verdict = Verdict::Unknown}, "Not sure which game this is",
       "q-gold"},
      {{.folderName = "_anniversary_", .flavor = "wow_anniversary", .buildVersion = "1.15.7",
        .verdict = Verdict::No},
       "Not WoW: Forever or Classic Era", "q-poor"},
      {{.folderName = "_classic_era_", .verdict = Verdict::No, .project = 7},
       "Not WoW: Forever or Classic Era", "q-poor"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(candidateLabel(c.candidate), (CandidateLabel{c.label, c.tone}))
        << c.candidate.folderName;
  }
}

}  // namespace
}  // namespace quillmark
