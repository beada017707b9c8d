// The sample game install that `make run` lays out must be one the program
// takes for what it stands for: read through the real file service and its
// grants, as a folder the user picked, with the program's own detection,
// saved-data finder, strict reader and probe.
#include "config/grants.hpp"
#include "host/host_file_system.hpp"
#include "platform/access_guard.hpp"
#include "platform/file_service.hpp"
#include "platform/persisted_scope.hpp"
#include "platform/worker_pool.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/game/game_detection.hpp"
#include "ui/savedvars/character_labels.hpp"
#include "ui/savedvars/probe.hpp"
#include "ui/savedvars/reader.hpp"
#include "ui/savedvars/saved_data_files.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace quillmark {
namespace {

using testing::waitForTask;

class SampleGameTest : public ::testing::Test {
 protected:
  SampleGameTest() {
    testing::ChildProcess script({QUILLMARK_SOURCE_DIR "/scripts/sample-game", root_});
    EXPECT_EQ(script.waitForExit(std::chrono::seconds(30)), 0) << script.errors();
    folders_.add(root_);
  }

  testing::TempDir dir_;
  std::string root_ = dir_.path() + "/World of Warcraft";
  Capability capability_ = mainCapability("https://svc.example/", "https://chat.example/invite");
  PersistedScope folders_{dir_.path() + "/config/granted-folders.json"};
  AccessGuard guard_{capability_, folders_};
  testing::VirtualLoop loop_;
  WorkerPool pool_;
  HostFileSystem fs_{guard_, pool_};
};

TEST_F(SampleGameTest, TheInstallRootOffersOneFolderOfEachGame) {
  DetectionResult result = waitForTask(loop_, resolvePickedFolder(fs_, root_));
  ASSERT_EQ(result.candidates.size(), 2u);
  const FolderCandidate& forever = result.candidates[0];
  const FolderCandidate& classic = result.candidates[1];

  EXPECT_EQ(forever.folderName, "_forever_");
  EXPECT_EQ(forever.flavor, "wowf");
  EXPECT_EQ(forever.buildVersion, "1.63.0.1200");
  EXPECT_EQ(forever.verdict, Verdict::Yes);
  EXPECT_EQ(gameOfFolder(forever), Game::Forever);

  // Judged by its saved data, which must name Classic Era's project.
  EXPECT_EQ(classic.folderName, "_classic_era_");
  EXPECT_EQ(classic.buildVersion, "1.15.7.61582");
  EXPECT_EQ(classic.project, kClassicProject);
  EXPECT_EQ(classic.reason, "The addon\u2019s saved data says this is WoW Classic Era.");
  EXPECT_EQ(gameOfFolder(classic), Game::Classic);

  // Neither ambiguous nor missing: the set-up screen proposes both.
  EXPECT_EQ(result.picks, result.candidates);
}

TEST_F(SampleGameTest, EachFolderHoldsSavedDataOfItsOwnGame) {
  struct Case {
    const char* folder;
    double project;
    const char* clientVersion;  // the folder's build in .build.info
  };
  const Case cases[] = {
      {"_forever_", kForeverProject, "1.63.0.1200"},
      {"_classic_era_", kClassicProject, "1.15.7.61582"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    std::string folder = root_ + "/" + c.folder;
    std::vector<SavedDataFile> files = waitForTask(loop_, findSavedDataFiles(fs_, folder));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].kind, "account");
    EXPECT_EQ(files[1].kind, "character");
    EXPECT_EQ(files[1].account, files[0].account);

    for (const auto& file : files) {
      SCOPED_TRACE(file.path);
      std::string bytes = waitForTask(loop_, fs_.readFile(file.path));
      // The strict reader is what deltas are built from: a file it refuses
      // would always go whole.
      RootMap roots = parseSavedVariables(bytes);
      EXPECT_NE(findEntry(roots, file.kind == "account" ? "QuillmarkDB" : "QuillmarkCharDB"),
                nullptr);

      ProbeResult probe = probeSavedData(bytes);
      EXPECT_EQ(probe.project, c.project);
      EXPECT_EQ(probe.clientVersion, c.clientVersion);
      EXPECT_TRUE(probe.addonVersion.has_value());
      if (file.kind == "character") {
        CharacterRecord character = characterOf(file.character.value_or(""), probe.character);
        EXPECT_EQ(classTitle(character), "Frost Mage, level 24");
        EXPECT_EQ(character.realm, file.realm);
      }
    }
  }
}

}  // namespace
}  // namespace quillmark
