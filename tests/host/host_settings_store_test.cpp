/*
 * Tests the settings store over a JSON file in a temporary folder. Values are read from the file,
 * and changes are written back either by themselves after a delay or at once on a flush. A damaged
 * file makes every change fail and is never rewritten. The store runs its file work on a pool of
 * one thread and is awaited on a virtual loop.
 */
#include "host/host_settings_store.hpp"

#include "platform/file_service.hpp"
#include "platform/settings_file.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::waitForTask;
using ::testing::HasSubstr;
using Json = nlohmann::json;

class HostSettings : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  std::string path_ = dir_.path() + "/io.quillmark.recorder/recorder.json";
  Capability capability_ = mainCapability("https://svc.example/", "https://chat.example/invite");
  PersistedScope folders_{dir_.path() + "/granted-folders.json"};
  AccessGuard guard_{capability_, folders_};
  testing::VirtualLoop loop_;
  WorkerPool pool_{1};
  HostSettingsStore store_{guard_, pool_, path_};
};

TEST_F(HostSettings, ChangesReachTheFileByThemselvesOrOnAFlush) {
  writeSettingsFile(path_, {{"tester", true}, {"client", nullptr}});
  EXPECT_EQ(waitForTask(loop_, store_.get("tester")), Json(true));
  // A key whose value in the file is JSON null reads as having no value.
  EXPECT_EQ(waitForTask(loop_, store_.get("client")), std::nullopt);

  waitForTask(loop_, store_.set("autostartInitialised", true));
  waitForTask(loop_, store_.remove("tester"));
  // Moving virtual time on by 200 and then draining the worker's queue lets the delayed save reach
  // the file with no flush; both changes arrive in it, and the null entry is kept.
  loop_.advance(200);
  testing::finishQueuedWork(pool_);
  EXPECT_EQ(readSettingsFile(path_), (Json{{"autostartInitialised", true}, {"client", nullptr}}));

  waitForTask(loop_, store_.set("appUpdateInstalling", "0.1.11"));
  // A flush writes the change at once, with no time moved on.
  waitForTask(loop_, store_.flush());
  EXPECT_EQ(readSettingsFile(path_)["appUpdateInstalling"], "0.1.11");
}

TEST_F(HostSettings, ADamagedFileFailsEveryOperationAndStays) {
  files::mkdir(dir_.path() + "/io.quillmark.recorder");
  files::writeFile(path_, "{\"tester\": tr");
  // Two rounds show that the failure repeats and that the store does not start working after the
  // first failure.
  for (int round = 0; round < 2; ++round) {
    try {
      waitForTask(loop_, store_.set("tester", false));
      FAIL() << "changed a store that did not load";
    } catch (const DamagedSettingsError& error) {
      EXPECT_THAT(error.what(), HasSubstr("The settings file " + path_ + " is damaged"));
    }
  }
  waitForTask(loop_, store_.flush());  // nothing loaded, nothing to save
  // The damaged bytes are still exactly as they were written.
  EXPECT_EQ(files::readFile(path_), "{\"tester\": tr");
}

}  // namespace
}  // namespace quillmark
