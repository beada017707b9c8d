// The legacy saved-data copy killed half way, on the real file port: the next
// run must not take the torn copy for the game's current file.
#include "host/host_file_system.hpp"
#include "platform/file_service.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/savedvars/legacy_migration.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace quillmark {
namespace {

TEST(LegacyCopyCrash, ACopyKilledHalfWayIsMadeAgainWholeAtTheNextRun) {
  testing::TempDir dir;
  const std::string game = dir.path() + "/World of Warcraft/_forever_";
  const std::string saved = game + "/WTF/Account/PLAYER/SavedVariables";
  const std::string grants = dir.path() + "/granted-folders.json";
  files::mkdir(saved);
  // One mebibyte of data; the probe's file-size limit is half of it, so the copy is killed part
  // way through.
  const std::string data(1 << 20, 'x');
  files::writeFile(saved + "/Fernwright.lua", "FernwrightDB = {\n\"" + data + "\"}\n");
  PersistedScope folders{grants};
  folders.add(game);

  // The probe gets the file of granted folders, the game folder and the size limit in bytes.
  testing::ChildProcess run({std::string(QUILLMARK_BIN_DIR) + "/legacy_copy_probe", grants, game,
                             std::to_string(data.size() / 2)});
  run.waitForExit(std::chrono::seconds(60));
  // SIGXFSZ shows that the size limit ended the probe, not some other failure; its output and
  // errors are printed if that is not so.
  ASSERT_EQ(run.signalled(), SIGXFSZ) << run.output() << run.errors();

  Capability capability = mainCapability("https://svc.example/", "https://chat.example/invite");
  AccessGuard guard{capability, folders};
  testing::VirtualLoop loop;
  WorkerPool pool{1};
  HostFileSystem fs{guard, pool};
  // A fresh run over the same folders migrates again and reports "copied", so the torn file was
  // not taken for a finished copy.
  std::vector<MigrationOutcome> outcomes = testing::waitForTask(loop, migrateLegacySavedData(fs, game));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].outcome, "copied");
  const std::string copy = files::readFile(saved + "/Quillmark.lua");
  // The copy has the legacy table renamed from FernwrightDB to QuillmarkDB, with the data
  // unchanged.
  const std::string whole = "QuillmarkDB = {\n\"" + data + "\"}\n";
  EXPECT_EQ(copy.size(), whole.size());
  // Comparing inside `EXPECT_TRUE` keeps a failure from printing both strings of over a megabyte.
  EXPECT_TRUE(copy == whole) << "the copy differs from the legacy data";
}

}  // namespace
}  // namespace quillmark
