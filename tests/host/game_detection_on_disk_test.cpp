// Detection through the real file service and its grants, on a game install
// laid out in a temporary folder that the user picked.
#include "ui/game/game_detection.hpp"

#include "config/grants.hpp"
#include "host/host_file_system.hpp"
#include "platform/access_guard.hpp"
#include "platform/file_service.hpp"
#include "platform/persisted_scope.hpp"
#include "platform/worker_pool.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/text/paths.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillmark {
namespace {

using testing::waitForTask;

// Each test starts from this fixture: an install root with two flavor folders and a two-product
// build list, plus a saved-data file in the classic era folder. The root is granted only after
// every file is written, and those writes go straight to disk without passing the guard.
class GameDetectionOnDiskTest : public ::testing::Test {
 protected:
  GameDetectionOnDiskTest() {
    files::mkdir(root_);
    // The file is pipe-separated, with a header row and then one row per product; the tests expect
    // the version whose Product matches a folder's flavor, so _forever_ gets 1.63.0.1200.
    files::writeFile(root_ + "/.build.info",
                     "Branch!STRING:0|Active!DEC:1|Version!STRING:0|Product!STRING:0\r\n"
                     "eu|1|1.63.0.1200|wowf\r\n"
                     "eu|1|1.15.7.61582|wow_classic_era\r\n");
    writeFlavor(root_ + "/_forever_", "wowf");
    writeFlavor(root_ + "/_classic_era_", "wow_classic_era");
    std::string saved = root_ + "/_classic_era_/WTF/Account/PLAYER#1/SavedVariables";
    files::mkdir(saved);
    // The saved variables name project 2, which the first test reads back as the classic era
    // candidate's project.
    files::writeFile(saved + "/Quillmark.lua", "QuillmarkDB = {\n\t[\"game\"] = {\n"
                                               "\t\t[\"project\"] = 2,\n\t},\n}\n");
    folders_.add(root_);
  }

  static void writeFlavor(const std::string& folder, const std::string& flavor) {
    files::mkdir(folder);
    files::writeFile(folder + "/.flavor.info", "Product Flavor!STRING:0\n" + flavor + "\n");
  }

  // Runs detection on the virtual loop until it finishes, so a refusal thrown inside the task
  // reaches the caller as an exception.
  DetectionResult resolve(const std::string& picked) {
    return waitForTask(loop_, resolvePickedFolder(fs_, picked));
  }

  testing::TempDir dir_;
  // This uses dir_, so dir_ must stay declared above it, and fs_ must stay below guard_ and pool_.
  std::string root_ = dir_.path() + "/World of Warcraft";
  Capability capability_ = mainCapability("https://svc.example/", "https://chat.example/invite");
  PersistedScope folders_{dir_.path() + "/config/granted-folders.json"};
  AccessGuard guard_{capability_, folders_};
  testing::VirtualLoop loop_;
  WorkerPool pool_;
  HostFileSystem fs_{guard_, pool_};
};

TEST_F(GameDetectionOnDiskTest, APickedInstallRootYieldsItsFlavorFolders) {
  DetectionResult result = resolve(root_);
  ASSERT_EQ(result.candidates.size(), 2u);
  EXPECT_EQ(result.candidates[0].path, root_ + "/_forever_");
  EXPECT_EQ(result.candidates[0].buildVersion, "1.63.0.1200");
  EXPECT_EQ(result.candidates[1].path, root_ + "/_classic_era_");
  EXPECT_EQ(result.candidates[1].project, 2);
  EXPECT_EQ(result.picks, result.candidates);
}

TEST_F(GameDetectionOnDiskTest, AFlavorFolderLinkedFromElsewhereCounts) {
  // beta-install lies outside the granted root and is reached only through the _beta_ link made
  // below.
  writeFlavor(dir_.path() + "/beta-install", "wow_beta");
  // This list has two columns and plain newline endings, unlike the fixture's four columns and
  // CRLF endings.
  files::writeFile(root_ + "/.build.info",
                   "Product!STRING:0|Version!STRING:0\nwow_beta|1.60.0.5\n");
  ASSERT_EQ(::symlink((dir_.path() + "/beta-install").c_str(), (root_ + "/_beta_").c_str()), 0);
  // With _forever_ removed, _beta_ and _classic_era_ remain, and the link is expected to come
  // first.
  files::remove(root_ + "/_forever_");
  DetectionResult result = resolve(root_);
  ASSERT_EQ(result.candidates.size(), 2u);
  EXPECT_EQ(result.candidates[0].path, root_ + "/_beta_");
  EXPECT_EQ(result.candidates[0].verdict, Verdict::Likely);
}

TEST_F(GameDetectionOnDiskTest, UnreadableDiscoveryFilesAreNoFailure) {
  // Folders where the files should be: every read of them fails.
  files::remove(root_ + "/.build.info");
  // A folder where a file should be makes every read of that path fail.
  files::mkdir(root_ + "/.build.info");
  files::remove(root_ + "/_forever_/.flavor.info");
  files::mkdir(root_ + "/_forever_/.flavor.info");
  // The trailing slash must still produce the same folder names.
  DetectionResult result = resolve(root_ + "/");
  ASSERT_EQ(result.candidates.size(), 2u);
  EXPECT_EQ(result.candidates[0].folderName, "_forever_");
  // A flavor folder still counts by its name when its flavor file cannot be read.
  EXPECT_EQ(result.candidates[0].flavor, std::nullopt);
  EXPECT_EQ(result.candidates[0].buildVersion, std::nullopt);
  EXPECT_EQ(result.candidates[1].buildVersion, std::nullopt);
}

TEST_F(GameDetectionOnDiskTest, AFolderOutsideTheGrantsFailsTheSearch) {
  std::string other = dir_.path() + "/Other Games/World of Warcraft";
  writeFlavor(other + "/_forever_", "wowf");
  try {
    resolve(other);
    // This is reached only if resolve returned without throwing.
    ADD_FAILURE() << "the search went on";
  } catch (const std::exception& error) {
    // The refusal names the picked folder's own .flavor.info, so that guarded read is the first
    // thing the search tries, and its exception ends resolve.
    EXPECT_EQ(std::string(error.what()), "forbidden path: " + joinPath(other, ".flavor.info"));
  }
}

}  // namespace
}  // namespace quillmark
