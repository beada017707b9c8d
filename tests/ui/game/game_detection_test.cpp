/*
 * Checks detectGameFolders and resolvePickedFolder against a fake file system, with each task run
 * to completion on a virtual loop. Detection searches fixed install roots for the platform. It
 * judges each flavor folder by its ".flavor.info", the root's ".build.info" and any saved data,
 * then ranks and picks as pickFolders does. Resolving climbs from the picked path to the flavor
 * folder, or lists the flavor folders when the picked path is a root.
 */
#include "ui/game/game_detection.hpp"

#include "tests/support/failure_of.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"
#include "tests/ui/game/game_tree.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillmark {
namespace {

using testing::FakeFileSystem;
using testing::FsOp;

const std::string kX86Root = "C:\\Program Files (x86)\\World of Warcraft";
const std::string kX64Root = "C:\\Program Files\\World of Warcraft";
const std::string kMacRoot = "/Applications/World of Warcraft";

std::vector<std::string> pathsOf(const std::vector<FolderCandidate>& candidates) {
  std::vector<std::string> paths;
  for (const auto& c : candidates) paths.push_back(c.path);
  return paths;
}

class GameDetectionTest : public ::testing::Test {
 protected:
  // Helpers that run one task on the test's loop and file system, so files added in a test are
  // seen by both.
  DetectionResult detect(const std::string& platform) {
    return testing::runTask(loop_, detectGameFolders(fs_, platform));
  }
  DetectionResult resolve(const std::string& picked) {
    return testing::runTask(loop_, resolvePickedFolder(fs_, picked));
  }

  testing::VirtualLoop loop_;
  FakeFileSystem fs_;
};

// Both Windows program folders, written as Windows writes them: backslashes,
// a drive letter, and folder names in any letter case.
TEST_F(GameDetectionTest, SearchesBothWindowsRootsInOrder) {
  // The x86 root holds Classic Era, with saved data that names project 2, and an anniversary
  // folder that the build table lists under another product.
  fs_.addFile(kX86Root + "\\.build.info",
              testing::buildInfo({{"wow_classic_era", "1.15.7.61582"},
                                  {"wow_anniversary", "1.15.7.61000"}}));
  testing::addFlavorFolder(fs_, kX86Root, "_anniversary_", "wow_anniversary");
  testing::addFlavorFolder(fs_, kX86Root, "_Classic_Era_", "wow_classic_era");
  fs_.addFile(testing::accountFile(kX86Root + "\\_Classic_Era_", "PLAYER#1"),
              testing::savedData(2));
  // The x64 root holds the own Forever folder and a beta folder.
  fs_.addFile(kX64Root + "\\.build.info",
              testing::buildInfo({{"wow_beta", "1.60.0.5"}, {"wowf", "1.63.0.1200"}}));
  testing::addFlavorFolder(fs_, kX64Root, "_classic_beta_", "wow_beta");
  testing::addFlavorFolder(fs_, kX64Root, "_Forever_", "wowf");

  DetectionResult result = detect("windows");
  // The result is in rank order, not search order: Forever -1, beta Likely 1, Classic Era 2,
  // anniversary No 4.
  EXPECT_EQ(pathsOf(result.candidates),
            (std::vector<std::string>{kX64Root + "\\_Forever_", kX64Root + "\\_classic_beta_",
                                      kX86Root + "\\_Classic_Era_",
                                      kX86Root + "\\_anniversary_"}));
  // The build version comes from the root's ".build.info" row whose product matches the folder's
  // flavor.
  EXPECT_EQ(result.candidates[0].buildVersion, "1.63.0.1200");
  EXPECT_EQ(result.candidates[1].verdict, Verdict::Likely);
  // The project number is read from the saved data under WTF.
  EXPECT_EQ(result.candidates[2].project, 2);
  EXPECT_EQ(result.candidates[3].verdict, Verdict::No);
  // "_Classic_Era_" is picked despite its letter case.
  EXPECT_EQ(pathsOf(result.picks),
            (std::vector<std::string>{kX64Root + "\\_Forever_", kX86Root + "\\_Classic_Era_"}));
  EXPECT_EQ(result.chosen, result.candidates[0]);
}

// Two own folders tie, so both stay candidates but nothing is picked or chosen.
TEST_F(GameDetectionTest, OwnFoldersInBothWindowsRootsLeaveTheChoiceToTheUser) {
  testing::addFlavorFolder(fs_, kX86Root, "_forever_", "wowf");
  testing::addFlavorFolder(fs_, kX64Root, "_forever_", "wowf");
  DetectionResult result = detect("windows");
  EXPECT_EQ(result.candidates.size(), 2u);
  EXPECT_TRUE(result.picks.empty());
  EXPECT_EQ(result.chosen, std::nullopt);
}

TEST_F(GameDetectionTest, SearchesTheApplicationsFolderOnMacos) {
  fs_.addFile(kMacRoot + "/.build.info", testing::buildInfo({{"wow_classic_era", "1.15.7.1"}}));
  testing::addFlavorFolder(fs_, kMacRoot, "_classic_era_", "wow_classic_era");
  // A Windows root is never searched on macOS, so this Forever folder is not found.
  testing::addFlavorFolder(fs_, kX64Root, "_forever_", "wowf");
  DetectionResult result = detect("macos");
  EXPECT_EQ(pathsOf(result.candidates), (std::vector<std::string>{kMacRoot + "/_classic_era_"}));
  EXPECT_EQ(pathsOf(result.picks), (std::vector<std::string>{kMacRoot + "/_classic_era_"}));
}

TEST_F(GameDetectionTest, OtherPlatformsHaveNoDefaultRoots) {
  testing::addFlavorFolder(fs_, kX64Root, "_forever_", "wowf");
  testing::addFlavorFolder(fs_, kMacRoot, "_forever_", "wowf");
  DetectionResult result = detect("linux");
  EXPECT_TRUE(result.candidates.empty());
  EXPECT_TRUE(result.picks.empty());
  // With no roots for the platform, the file system is not touched at all.
  EXPECT_TRUE(fs_.calls().empty());
}

TEST_F(GameDetectionTest, ResolvesAPickedFolder) {
  const std::string root = "/home/p/Games/World of Warcraft";
  fs_.addFile(root + "/.build.info", testing::buildInfo({{"wow_classic_era", "1.15.7.61582"},
                                                         {"wowf", "1.63.0.1200"}}));
  testing::addFlavorFolder(fs_, root, "_classic_era_", "wow_classic_era");
  fs_.addFolder(root + "/_classic_era_/Interface/AddOns");
  testing::addFlavorFolder(fs_, root, "_forever_", "wowf");
  // This copy has saved data that names project 18 but has no discovery files.
  fs_.addFile(testing::accountFile("/home/p/copy", "A"), testing::savedData(18));
  fs_.addFolder("/home/p/addon-only/Interface");
  // Only a Data folder is here, which gives no candidate.
  fs_.addFolder("/home/p/Games/empty/Data");
  fs_.addFile(kX86Root + "\\_Classic_Era_\\.flavor.info", testing::flavorInfo("wow_classic_era"));

  struct Case {
    std::string picked;
    std::vector<std::string> candidates;
    std::vector<std::string> picks;
  };
  // Trailing and doubled separators are dropped. A path inside Interface climbs to its flavor
  // folder, with letter case ignored. A root lists its flavor folders in rank order.
  const Case cases[] = {
      {root + "/_classic_era_/Interface/AddOns/", {root + "/_classic_era_"},
       {root + "/_classic_era_"}},
      {root + "/_classic_era_//", {root + "/_classic_era_"}, {root + "/_classic_era_"}},
      {root + "/", {root + "/_forever_", root + "/_classic_era_"},
       {root + "/_forever_", root + "/_classic_era_"}},
      // A folder with WTF but no discovery files: its saved data decides.
      {"/home/p/copy", {"/home/p/copy"}, {"/home/p/copy"}},
      // Only Interface: a flavor folder that tells nothing about its game.
      {"/home/p/addon-only/Interface/", {"/home/p/addon-only"}, {}},
      {"/home/p/Games/empty", {}, {}},
      {kX86Root + "\\_Classic_Era_\\INTERFACE\\addons\\", {kX86Root + "\\_Classic_Era_"},
       {kX86Root + "\\_Classic_Era_"}},
  };
  for (const auto& c : cases) {
    DetectionResult result = resolve(c.picked);
    EXPECT_EQ(pathsOf(result.candidates), c.candidates) << c.picked;
    EXPECT_EQ(pathsOf(result.picks), c.picks) << c.picked;
  }
}

// The picked folder has no build table of its own, so its version comes from the root above it.
TEST_F(GameDetectionTest, APickedFolderIsJudgedWithItsParentsBuildTable) {
  const std::string root = "D:\\Games\\World of Warcraft";
  fs_.addFile(root + "\\.build.info", testing::buildInfo({{"wow_beta", "1.60.0.5"}}));
  testing::addFlavorFolder(fs_, root, "_classic_beta_", "wow_beta");
  DetectionResult result = resolve(root + "\\_classic_beta_\\Interface");
  ASSERT_EQ(result.candidates.size(), 1u);
  EXPECT_EQ(result.candidates[0].path, root + "\\_classic_beta_");
  EXPECT_EQ(result.candidates[0].buildVersion, "1.60.0.5");
  EXPECT_EQ(result.chosen, result.candidates[0]);
}

// A failing existence test ends the task with that error; it is not treated as a missing path.
TEST_F(GameDetectionTest, AFailingExistenceTestEndsTheSearch) {
  testing::addFlavorFolder(fs_, kX64Root, "_forever_", "wowf");
  fs_.fail(FsOp::Exists, kX86Root, "the disk is gone");
  EXPECT_EQ(testing::failureOf([&] { detect("windows"); }), "the disk is gone");

  fs_.clearFailures();
  // Resolving checks the picked folder's WTF folder, so failing that check ends the task.
  fs_.fail(FsOp::Exists, "/picked/WTF", "the disk is gone");
  EXPECT_EQ(testing::failureOf([&] { resolve("/picked"); }), "the disk is gone");
}

}  // namespace
}  // namespace quillmark
