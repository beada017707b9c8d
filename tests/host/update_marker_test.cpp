/*
 * Checks that an update whose install killed the process is reported as done at the next start. A
 * child run of the probe dies by SIGKILL as its install begins; then a fresh updater over the same
 * settings file, with 0.2.0 now current, loads and must report the update, ask to show its window
 * and have removed the marker from the store.
 */
#include "host/host_settings_store.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/fake_app_updates.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/shell/app_updater.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace quillmark {
namespace {

TEST(UpdateMarker, AProcessKilledAsTheInstallBeganFindsTheMarkerAtItsNextStart) {
  testing::TempDir dir;
  std::string settings = dir.path() + "/io.quillmark.recorder/recorder.json";
  std::string grants = dir.path() + "/granted-folders.json";
  testing::ChildProcess run(
      {std::string(QUILLMARK_BIN_DIR) + "/update_marker_probe", settings, grants});
  run.waitForExit(std::chrono::seconds(60));
  // Any other ending, such as the probe printing that the install did not end it, fails here with
  // the child's output and errors shown.
  ASSERT_EQ(run.signalled(), SIGKILL) << run.output() << run.errors();

  Capability capability = mainCapability("https://svc.example/", "https://chat.example/invite");
  PersistedScope folders{grants};
  AccessGuard guard{capability, folders};
  testing::VirtualLoop loop;
  WorkerPool pool{1};
  HostSettingsStore store{guard, pool, settings};
  testing::FakeAppUpdates port;
  port.current = "0.2.0";
  AppUpdater updater(port, store, [] { return readyTask(std::optional<InstallHold>()); },
                     [] { return readyTask(false); });
  testing::waitForTask(loop, updater.load());
  EXPECT_EQ(appUpdateLine(updater.status().value()), "Updated to 0.2.0.");
  EXPECT_TRUE(updater.showWindowAfterUpdate());
  EXPECT_EQ(testing::waitForTask(loop, store.get(AppUpdater::kMarkerKey)), std::nullopt);
}

}  // namespace
}  // namespace quillmark
