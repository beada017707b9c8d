/*
 * Checks how a flavor folder is judged and how the install root is listed, all on a fake file
 * system that records every call. Inspecting a folder reads its .flavor.info, finds the build in
 * the root's .build.info, and may walk saved-data files under WTF for a project number. From these
 * it sets the verdict, a reason sentence, the build and the project. Listing keeps only qualifying
 * subfolders, in listing order, and reads the build table once for all of them.
 */
#include "ui/game/flavor_folders.hpp"

#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"
#include "tests/ui/game/game_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace quillmark {
namespace {

using testing::FakeFileSystem;
using testing::FsOp;

const std::string kRoot = "/games/World of Warcraft";

class FlavorFoldersTest : public ::testing::Test {
 protected:
  // The root's build table lists five products. wow_anniversary and wow_era_old supply builds that
  // are neither Forever nor Classic Era, and a flavor missing from the table leaves the build
  // unknown.
  FlavorFoldersTest() {
    fs_.addFile(joinPath(kRoot, ".build.info"),
                testing::buildInfo({{"wowf", "1.63.0.1200"},
                                    {"wow_classic_era", "1.15.7.61582"},
                                    {"wow_anniversary", "1.15.7.61000"},
                                    {"wow_beta", "1.60.0.5"},
                                    {"wow_era_old", "1.14.4.1"}}));
  }

  // Judges one folder under the root, driving the task to completion on the virtual loop.
  FolderCandidate inspect(const std::string& name) {
    return testing::runTask(loop_, inspectFlavorFolder(fs_, joinPath(kRoot, name)));
  }
  std::vector<FolderCandidate> list(const std::string& root = kRoot) {
    return testing::runTask(loop_, listFlavorFolders(fs_, root));
  }
  // True if any recorded call read exactly this path as text.
  bool wasRead(const std::string& path) const {
    return std::any_of(fs_.calls().begin(), fs_.calls().end(), [&](const auto& call) {
      return call.op == FsOp::ReadTextFile && call.path == path;
    });
  }

  testing::VirtualLoop loop_;
  FakeFileSystem fs_;
};

TEST_F(FlavorFoldersTest, JudgesEachFolderWithEveryReason) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&, const std::string& folder)> setUp;
    Verdict verdict;
    std::string reason;
    std::optional<std::string> build;
    std::optional<double> project;
  };
  // Makes a setUp that writes only a .flavor.info. flavorAndData also writes one account-level
  // saved-data file for PLAYER#1.
  auto flavor = [](std::string code) {
    return [code](FakeFileSystem& fs, const std::string& folder) {
      fs.addFile(joinPath(folder, ".flavor.info"), testing::flavorInfo(code));
    };
  };
  auto flavorAndData = [](std::string code, std::string data) {
    return [code, data](FakeFileSystem& fs, const std::string& folder) {
      fs.addFile(joinPath(folder, ".flavor.info"), testing::flavorInfo(code));
      fs.addFile(testing::accountFile(folder, "PLAYER#1"), data);
    };
  };
  // Evidence is weighed in order. A wowf flavor marks the game's own folder, giving Yes whatever
  // the saved data says. Next, a saved-data project decides: 18 means Forever (Yes), 2 means
  // Classic Era (No), and anything else such as 7.5 is No. Without a project, the build form
  // decides: a 1.60 build is Likely, a 1.15.7 build is No. A flavor missing from the build table
  // leaves the build unknown and the verdict Unknown, and the reason names Classic Era only for a
  // folder called _classic_era_.
  const Case cases[] = {
      {"_forever_", flavorAndData("wowf", testing::savedData(2)), Verdict::Yes,
       "This is WoW: Forever\u2019s own folder.", "1.63.0.1200", std::nullopt},
      {"_classic_beta_", flavor("wowf"), Verdict::Yes, "This is WoW: Forever\u2019s own folder.",
       "1.63.0.1200", std::nullopt},
      {"_classic_beta_", flavorAndData("wow_beta", testing::savedData(18)), Verdict::Yes,
       "The addon\u2019s saved data says this is WoW: Forever.", "1.60.0.5", 18},
      {"_classic_era_", flavorAndData("wow_classic_era", testing::savedData(2)), Verdict::No,
       "The addon\u2019s saved data says this is WoW Classic Era.", "1.15.7.61582", 2},
      {"_classic_era_", flavorAndData("wow_classic_era", testing::savedData(7.5)), Verdict::No,
       "The addon\u2019s saved data says game 7.5, not WoW: Forever or Classic Era.",
       "1.15.7.61582", 7.5},
      {"_classic_beta_", flavorAndData("wow_beta", testing::kSavedDataWithoutProject),
       Verdict::Likely, "Build 1.60.0.5 is a WoW: Forever build.", "1.60.0.5", std::nullopt},
      {"_classic_era_", flavor("wow_classic_era"), Verdict::No,
       "Build 1.15.7.61582 is a WoW Classic Era build.", "1.15.7.61582", std::nullopt},
      {"_anniversary_", flavor("wow_anniversary"), Verdict::No,
       "Build 1.15.7.61000 is not a WoW: Forever or Classic Era build.", "1.15.7.61000",
       std::nullopt},
      {"_classic_era_", flavor("wow_era_old"), Verdict::No,
       "Build 1.14.4.1 is not a WoW: Forever or Classic Era build.", "1.14.4.1", std::nullopt},
      {"_classic_era_", flavor("wow_classic_era_ptr"), Verdict::Unknown,
       "The folder is WoW Classic Era\u2019s; its build is unknown.", std::nullopt, std::nullopt},
      {"_era_", flavor("wow_classic_era"), Verdict::No,
       "Build 1.15.7.61582 is a WoW Classic Era build.", "1.15.7.61582", std::nullopt},
      {"_ptr_", flavor("wow_ptr"), Verdict::Unknown, "The build of this folder is unknown.",
       std::nullopt, std::nullopt},
  };
  // All cases share one file system, so the folder is erased first to keep files from an earlier
  // case out of the next one.
  for (const auto& c : cases) {
    std::string folder = joinPath(kRoot, c.name);
    fs_.erase(folder);
    c.setUp(fs_, folder);
    FolderCandidate candidate = inspect(c.name);
    SCOPED_TRACE(std::string(c.name) + ": " + c.reason);
    EXPECT_EQ(candidate.path, folder);
    EXPECT_EQ(candidate.folderName, c.name);
    EXPECT_EQ(candidate.verdict, c.verdict);
    EXPECT_EQ(candidate.reason, c.reason);
    EXPECT_EQ(candidate.buildVersion, c.build);
    EXPECT_EQ(candidate.project, c.project);
  }
}

// No recorded call touches a WTF path, so the own folder's verdict comes from the flavor alone
// even though saved data naming Classic Era is present.
TEST_F(FlavorFoldersTest, OwnFolderIsJudgedWithoutReadingSavedData) {
  std::string folder = joinPath(kRoot, "_forever_");
  testing::addFlavorFolder(fs_, kRoot, "_forever_", "wowf");
  fs_.addFile(testing::accountFile(folder, "PLAYER#1"), testing::savedData(2));
  EXPECT_EQ(inspect("_forever_").verdict, Verdict::Yes);
  EXPECT_FALSE(std::any_of(fs_.calls().begin(), fs_.calls().end(), [&](const auto& call) {
    return call.path.find("WTF") != std::string::npos;
  }));
}

TEST_F(FlavorFoldersTest, FirstSavedDataFileThatNamesAProjectDecides) {
  std::string folder = joinPath(kRoot, "_classic_beta_");
  testing::addFlavorFolder(fs_, kRoot, "_classic_beta_", "wow_beta");
  // In walking order: A's own file names nothing, A's first character file is
  // damaged, the legacy file of A's second character names Classic Era; B's
  // file, naming Forever, comes after.
  fs_.addFile(testing::accountFile(folder, "A"), testing::kSavedDataWithoutProject);
  fs_.addFile(testing::characterFile(folder, "A", "Realm", "First"), "QuillmarkDB = { [ }");
  // The second character's saved-data file sits under its own SavedVariables folder, with a
  // different file name and table name, and is still found in the walk.
  fs_.addFolder(joinPath(folder, "WTF", "Account", "A", "Realm", "Second", "SavedVariables"));
  fs_.addFile(joinPath(folder, "WTF", "Account", "A", "Realm", "Second", "SavedVariables",
                       "Fernwright.lua"),
              testing::savedData(2, "FernwrightDB"));
  fs_.addFile(testing::accountFile(folder, "B"), testing::savedData(18));

  // The file without a project and the damaged file are both passed over. The second character's
  // file yields project 2, so the verdict is No, and the walk stops before B's file is ever read.
  FolderCandidate candidate = inspect("_classic_beta_");
  EXPECT_EQ(candidate.project, 2);
  EXPECT_EQ(candidate.verdict, Verdict::No);
  EXPECT_FALSE(wasRead(testing::accountFile(folder, "B")));
}

// A read failure on A's file is not an error; the walk goes on to B's file and takes its project
// 18.
TEST_F(FlavorFoldersTest, UnreadableSavedDataIsPassedOver) {
  std::string folder = joinPath(kRoot, "_classic_beta_");
  testing::addFlavorFolder(fs_, kRoot, "_classic_beta_", "wow_beta");
  fs_.addFile(testing::accountFile(folder, "A"), testing::savedData(2));
  fs_.addFile(testing::accountFile(folder, "B"), testing::savedData(18));
  fs_.fail(FsOp::ReadTextFile, testing::accountFile(folder, "A"), "read failed");
  EXPECT_EQ(inspect("_classic_beta_").project, 18);
}

// Each case gets a fresh loop and file system, so the failures one case injects cannot reach
// another.
TEST_F(FlavorFoldersTest, FlavorAndBuildAreUnknownWithoutUsableDiscoveryFiles) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&, const std::string& folder)> setUp;
    std::optional<std::string> flavor;
    std::optional<std::string> build;
  };
  const Case cases[] = {
      {"no .flavor.info", [](FakeFileSystem& fs, const std::string& folder) {
         fs.addFolder(joinPath(folder, "WTF"));
       }, std::nullopt, std::nullopt},
      {"an empty .flavor.info", [](FakeFileSystem& fs, const std::string& folder) {
         fs.addFile(joinPath(folder, ".flavor.info"), "");
       }, std::nullopt, std::nullopt},
      {"a .flavor.info of one line", [](FakeFileSystem& fs, const std::string& folder) {
         fs.addFile(joinPath(folder, ".flavor.info"), "wowf\n");
       }, std::nullopt, std::nullopt},
      {"an unreadable .flavor.info", [](FakeFileSystem& fs, const std::string& folder) {
         fs.addFile(joinPath(folder, ".flavor.info"), testing::flavorInfo("wow_beta"));
         fs.fail(FsOp::ReadTextFile, joinPath(folder, ".flavor.info"), "read failed");
       }, std::nullopt, std::nullopt},
      {"an unreadable .build.info", [](FakeFileSystem& fs, const std::string& folder) {
         fs.addFile(joinPath(folder, ".flavor.info"), testing::flavorInfo("wow_beta"));
         fs.fail(FsOp::ReadTextFile, joinPath(kRoot, ".build.info"), "read failed");
       }, "wow_beta", std::nullopt},
      {"no .build.info", [](FakeFileSystem& fs, const std::string& folder) {
         fs.addFile(joinPath(folder, ".flavor.info"), testing::flavorInfo("wow_beta"));
         fs.erase(joinPath(kRoot, ".build.info"));
       }, "wow_beta", std::nullopt},
      {"a flavor the build table lacks", [](FakeFileSystem& fs, const std::string& folder) {
         fs.addFile(joinPath(folder, ".flavor.info"), testing::flavorInfo("wow_alpha"));
       }, "wow_alpha", std::nullopt},
  };
  for (const auto& c : cases) {
    testing::VirtualLoop loop;
    FakeFileSystem fs;
    fs.addFile(joinPath(kRoot, ".build.info"), testing::buildInfo({{"wow_beta", "1.60.0.5"}}));
    std::string folder = joinPath(kRoot, "_beta_");
    c.setUp(fs, folder);
    FolderCandidate candidate = testing::runTask(loop, inspectFlavorFolder(fs, folder));
    EXPECT_EQ(candidate.flavor, c.flavor) << c.name;
    EXPECT_EQ(candidate.buildVersion, c.build) << c.name;
    EXPECT_EQ(candidate.verdict, c.build ? Verdict::Likely : Verdict::Unknown) << c.name;
  }
}

// A folder without .flavor.info, the folders named "__", "_Cache" and "Data", and a plain file are
// all left out, even though some of them hold a flavor. A link to a folder elsewhere is listed
// under the root's path and gets the build from the root's table.
TEST_F(FlavorFoldersTest, ListsFlavorFoldersInListingOrderWithTheRootsBuildTable) {
  testing::addFlavorFolder(fs_, kRoot, "_ptr_", "wow_ptr");
  fs_.addFolder(joinPath(kRoot, "_retail_"));  // no .flavor.info
  testing::addFlavorFolder(fs_, kRoot, "__", "wowf");
  testing::addFlavorFolder(fs_, kRoot, "_Cache", "wowf");
  testing::addFlavorFolder(fs_, kRoot, "Data", "wowf");
  fs_.addFile(joinPath(kRoot, "_notes_"), "a file, not a folder");
  fs_.addFile("/mnt/other/classic/.flavor.info", testing::flavorInfo("wow_classic_era"));
  fs_.addLink(joinPath(kRoot, "_classic_era_"), "/mnt/other/classic");
  testing::addFlavorFolder(fs_, kRoot, "_f_", "wowf");

  std::vector<FolderCandidate> candidates = list();
  std::vector<std::string> names;
  for (const auto& c : candidates) names.push_back(c.folderName);
  EXPECT_EQ(names, (std::vector<std::string>{"_ptr_", "_classic_era_", "_f_"}));
  EXPECT_EQ(candidates[1].path, joinPath(kRoot, "_classic_era_"));
  EXPECT_EQ(candidates[1].buildVersion, "1.15.7.61582");
  EXPECT_EQ(candidates[2].verdict, Verdict::Yes);

  // One reading of the root's build table serves every folder.
  auto buildReads = std::count_if(fs_.calls().begin(), fs_.calls().end(), [](const auto& call) {
    return call.op == FsOp::ReadTextFile && call.path == joinPath(kRoot, ".build.info");
  });
  EXPECT_EQ(buildReads, 1);
}

// A root that does not exist, and a root whose listing fails, both give an empty list without
// raising.
TEST_F(FlavorFoldersTest, AnAbsentOrUnlistableRootHasNoFlavorFolders) {
  EXPECT_TRUE(list("/games/elsewhere").empty());
  testing::addFlavorFolder(fs_, kRoot, "_forever_", "wowf");
  fs_.fail(FsOp::ReadDir, kRoot, "cannot read folder " + kRoot);
  EXPECT_TRUE(list().empty());
}

// Unlike read failures, a failing existence test on the root, on a .flavor.info or on a saved-data
// file ends the whole listing with the same message. Failures are cleared on each pass so that
// only one path fails at a time.
TEST_F(FlavorFoldersTest, FailingExistenceTestsEndTheListing) {
  std::string folder = joinPath(kRoot, "_classic_beta_");
  testing::addFlavorFolder(fs_, kRoot, "_classic_beta_", "wow_beta");
  fs_.addFile(testing::accountFile(folder, "A"), testing::savedData(18));
  const std::string failing[] = {
      kRoot,
      joinPath(folder, ".flavor.info"),
      testing::accountFile(folder, "A"),
  };
  for (const std::string& path : failing) {
    fs_.clearFailures();
    fs_.fail(FsOp::Exists, path, "the disk is gone");
    try {
      list();
      ADD_FAILURE() << "no failure with " << path;
    } catch (const std::exception& error) {
      EXPECT_STREQ(error.what(), "the disk is gone") << path;
    }
  }
}

}  // namespace
}  // namespace quillmark
