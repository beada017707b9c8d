/*
 * Checks how detected game folders are ranked and picked. candidateRank turns a candidate into a
 * number from -1 to 4. pickFolders sorts the candidates stably by that number and picks at most
 * one folder per game, with the Forever pick first. Each builder below makes one kind of candidate
 * with a fixed path, so the expected lists can be written as plain paths.
 */
#include "ui/game/folder_picks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

// The own folder ranks -1 whether it was judged Yes or Unknown, as the first two rank cases show.
FolderCandidate own(std::string root) {
  return {.path = root + "/_forever_", .folderName = "_forever_", .flavor = "wowf",
          .verdict = Verdict::Yes};
}
FolderCandidate yes(std::string name) {
  return {.path = "/wow/" + name, .folderName = name, .verdict = Verdict::Yes, .project = 18};
}
FolderCandidate likely(std::string name) {
  return {.path = "/wow/" + name, .folderName = name, .buildVersion = "1.63.0.1",
          .verdict = Verdict::Likely};
}
// Judged No, yet it still ranks 2, because its folder name alone marks it as Classic Era.
FolderCandidate classic(std::string root) {
  return {.path = root + "/_classic_era_", .folderName = "_classic_era_",
          .buildVersion = "1.15.7.1", .verdict = Verdict::No};
}
FolderCandidate unknown(std::string name) {
  return {.path = "/wow/" + name, .folderName = name, .verdict = Verdict::Unknown};
}
FolderCandidate other(std::string name) {
  return {.path = "/wow/" + name, .folderName = name, .buildVersion = "3.4.3.1",
          .verdict = Verdict::No};
}

std::vector<std::string> pathsOf(const std::vector<FolderCandidate>& candidates) {
  std::vector<std::string> paths;
  for (const auto& c : candidates) paths.push_back(c.path);
  return paths;
}

// Own -1, Yes 0, Likely 1, Classic Era 2, Unknown 3, everything else 4.
TEST(CandidateRank, OrdersOwnYesLikelyClassicUnknownOther) {
  struct Case {
    FolderCandidate candidate;
    int rank;
  };
  FolderCandidate ownUnjudged = own("/wow");
  ownUnjudged.verdict = Verdict::Unknown;
  // The two brace-built cases have no path, so their rank can only come from folderName and
  // verdict: a "_classic_era_" name outranks an Unknown verdict, and a "_beta_" name judged No
  // ranks 4 even with a project set.
  const Case cases[] = {
      {own("/wow"), -1},  {ownUnjudged, -1},
      {yes("_beta_"), 0}, {likely("_beta_"), 1},
      {classic("/wow"), 2},
      {{.folderName = "_classic_era_", .verdict = Verdict::Unknown}, 2},
      {unknown("_ptr_"), 3}, {other("_anniversary_"), 4},
      {{.folderName = "_beta_", .verdict = Verdict::No, .project = 7}, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(candidateRank(c.candidate), c.rank) << c.candidate.path;
}

// Candidates of equal rank keep their input order: _b_ and _c_ both rank 3 and stay in that order,
// as do _a_ and _e_ at rank 4.
TEST(PickFolders, RanksStablyBestFirst) {
  DetectionResult result = pickFolders({other("_a_"), unknown("_b_"), classic("/wow"),
                                        unknown("_c_"), likely("_d_"), own("/wow"), other("_e_")});
  EXPECT_EQ(pathsOf(result.candidates),
            (std::vector<std::string>{"/wow/_forever_", "/wow/_d_", "/wow/_classic_era_",
                                      "/wow/_b_", "/wow/_c_", "/wow/_a_", "/wow/_e_"}));
}

// A Forever pick needs exactly one own folder, or else exactly one Yes folder, or else exactly one
// Likely folder; any tie at the deciding level picks nothing. Classic Era needs exactly one
// folder, and two of them clear every pick.
TEST(PickFolders, AtMostOnePerGameAndNoneWhenAmbiguous) {
  struct Case {
    const char* name;
    std::vector<FolderCandidate> candidates;
    std::vector<std::string> picks;
  };
  const Case cases[] = {
      {"nothing found", {}, {}},
      {"the own folder beats another yes folder", {yes("_beta_"), own("/wow")},
       {"/wow/_forever_"}},
      {"two own folders", {own("C:/x86/wow"), own("C:/wow")}, {}},
      {"two yes folders without an own one", {yes("_a_"), yes("_b_")}, {}},
      {"one yes folder outweighs two likely ones", {likely("_a_"), yes("_b_"), likely("_c_")},
       {"/wow/_b_"}},
      {"one likely folder without a yes", {other("_x_"), likely("_a_")}, {"/wow/_a_"}},
      {"two likely folders without a yes", {likely("_a_"), likely("_b_")}, {}},
      {"Forever first, then Classic Era", {classic("/wow"), own("/wow"), unknown("_ptr_")},
       {"/wow/_forever_", "/wow/_classic_era_"}},
      {"Classic Era alone", {unknown("_ptr_"), classic("/wow")}, {"/wow/_classic_era_"}},
      {"two Classic Era folders clear the Forever pick too",
       {classic("C:/x86/wow"), yes("_beta_"), classic("C:/wow")}, {}},
      {"a single unknown folder", {unknown("_ptr_")}, {}},
      {"only folders of other games", {other("_a_"), other("_b_")}, {}},
  };
  for (const auto& c : cases) {
    DetectionResult result = pickFolders(c.candidates);
    EXPECT_EQ(pathsOf(result.picks), c.picks) << c.name;
    // chosen is the first pick, or nullopt when nothing was picked.
    if (c.picks.empty()) {
      EXPECT_EQ(result.chosen, std::nullopt) << c.name;
    } else {
      EXPECT_EQ(result.chosen, result.picks.front()) << c.name;
    }
    // Picking never drops candidates; every input stays listed for the user to choose from.
    EXPECT_EQ(result.candidates.size(), c.candidates.size()) << c.name;
  }
}

}  // namespace
}  // namespace quillmark
