/*
 * Tests StoredSettings, which loads the settings file on a worker pool, holds the values in memory
 * and saves them on its own a fixed delay after the first unsaved change. `flush()` saves at once
 * and takes the place of the pending timed save. The loop is a VirtualLoop, so time passes only by
 * `advance()`, and a save is seen on disk only after `settle()` runs the pool's queued work and
 * then the loop's ready continuations. A load fails on a damaged file, and a failed save stays
 * pending for the next flush.
 */
#include "platform/stored_settings.hpp"

#include "platform/file_service.hpp"
#include "platform/settings_file.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::finishQueuedWork;
using testing::waitForTask;
using ::testing::HasSubstr;
using Json = nlohmann::json;

class StoredSettingsTest : public ::testing::Test {
 protected:
  std::shared_ptr<StoredSettings> load() {
    // 200 is the delay in milliseconds between the first unsaved change and the save.
    return waitForTask(loop_, StoredSettings::load(pool_, path_, 200));
  }
  Json onDisk() const { return readSettingsFile(path_); }
  // Lets a save that has started reach the disk and report back.
  void settle() {
    finishQueuedWork(pool_);
    loop_.runReady();
  }

  testing::TempDir dir_;
  std::string path_ = dir_.path() + "/io.quillmark.recorder/recorder.json";
  testing::VirtualLoop loop_;
  WorkerPool pool_{1};  // one thread: settle() sees every save that started before it
};

TEST_F(StoredSettingsTest, SavesByItself200msAfterTheFirstChange) {
  // The first change is at 0 ms and the second at 150 ms. Nothing is written by 199 ms, and both
  // are written at 200 ms, so later changes do not push the save back.
  auto settings = load();
  settings->set("tester", true);
  loop_.advance(150);
  settings->set("autostartInitialised", true);
  loop_.advance(49);
  settle();
  EXPECT_FALSE(files::exists(path_));

  loop_.advance(1);  // 200 ms after the first change, whatever came after it
  settle();
  EXPECT_EQ(onDisk(), (Json{{"tester", true}, {"autostartInitialised", true}}));

  settings->remove("tester");
  // Removing a key that was never there is harmless and changes nothing on disk.
  settings->remove("never-there");
  loop_.advance(200);
  settle();
  EXPECT_EQ(onDisk(), (Json{{"autostartInitialised", true}}));
  // No timer is left once the save has run.
  EXPECT_EQ(loop_.pendingTimers(), 0u);
}

TEST_F(StoredSettingsTest, ReadsWhatWasSavedBefore) {
  writeSettingsFile(path_, {{"client", {{"path", "/games/wow/_forever_"}}}, {"tester", false}});
  auto settings = load();
  EXPECT_EQ(settings->get("client"), (Json{{"path", "/games/wow/_forever_"}}));
  EXPECT_EQ(settings->get("tester"), Json(false));
  EXPECT_EQ(settings->get("uploads"), std::nullopt);
}

TEST_F(StoredSettingsTest, FlushSavesAtOnce) {
  auto settings = load();
  // A flush with nothing changed writes no file.
  waitForTask(loop_, settings->flush());  // nothing to save
  EXPECT_FALSE(files::exists(path_));

  settings->set("appUpdateInstalling", "0.1.11");
  waitForTask(loop_, settings->flush());
  EXPECT_EQ(onDisk(), (Json{{"appUpdateInstalling", "0.1.11"}}));
  EXPECT_EQ(loop_.pendingTimers(), 0u);  // the timed save was folded in
}

TEST_F(StoredSettingsTest, ADamagedFileFailsTheLoadAndIsNeverWrittenOver) {
  files::mkdir(dir_.path() + "/io.quillmark.recorder");
  files::writeFile(path_, "{\"tester\": true, \"uploads\": [");
  try {
    load();
    FAIL() << "loaded a damaged file";
  } catch (const DamagedSettingsError& error) {
    EXPECT_THAT(error.what(), HasSubstr("The settings file " + path_ + " is damaged"));
  }
  // The failed load left the file byte for byte as it was.
  EXPECT_EQ(files::readFile(path_), "{\"tester\": true, \"uploads\": [");
}

TEST_F(StoredSettingsTest, AFailedSaveIsTriedAgainByTheNextFlush) {
  // A file where the settings folder should be makes every save fail.
  files::writeFile(dir_.path() + "/io.quillmark.recorder", "in the way");
  auto settings = load();
  settings->set("tester", true);
  // The flush passes the failure to its awaiter, and the change stays unsaved.
  EXPECT_THROW(waitForTask(loop_, settings->flush()), std::system_error);

  files::remove(dir_.path() + "/io.quillmark.recorder");
  // Nothing was set again: this flush writes the change the failed one could not.
  waitForTask(loop_, settings->flush());
  EXPECT_EQ(onDisk(), (Json{{"tester", true}}));
}

TEST_F(StoredSettingsTest, SavesLandInTheOrderTheyWereMade) {
  // With four threads, writes could finish out of order, yet the file must end with the last value
  // set.
  WorkerPool many(4);
  auto settings = waitForTask(loop_, StoredSettings::load(many, path_, 200));
  std::vector<Task<void>> flushes;
  for (int i = 0; i < 40; ++i) {
    settings->set("n", i);
    flushes.push_back(settings->flush());
  }
  // Every flush is awaited before the file is read.
  for (auto& flush : flushes) waitForTask(loop_, flush);
  EXPECT_EQ(onDisk(), (Json{{"n", 39}}));
}

}  // namespace
}  // namespace quillmark
