/*
 * Drives the app updater end to end against a running development service and a temporary copy of
 * the built program. Each test publishes a release through the service's control endpoint, runs a
 * check, and then inspects the installed file, the temporary folder's entries, how many tray icons
 * are shown, how many relaunches were asked for, and whether the update marker reached the
 * settings store. The tray host, window and process are fakes that do nothing except count what
 * the tests assert. A second fixture starts the service with a signing key other than the one the
 * build trusts.
 */
#include "host/host_app_updates.hpp"

#include "config/updater_settings.hpp"
#include "platform/linux/atomic_file.hpp"
#include "quillmark/build_settings.hpp"
#include "tests/devservice/testing/another_signing_key.hpp"
#include "tests/devservice/testing/running_service.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/memory_settings_store.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/shell/app_updater.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace quillmark {
namespace {

namespace fs = std::filesystem;
using devservice::ServiceOptions;
using devservice::testing::AnotherSigningKey;
using devservice::testing::RunningService;
using testing::readAll;
using testing::waitForTask;

// A tray host that counts the icons it shows.
class CountingTrayHost final : public NotificationArea {
 public:
  // The icon shares its host's counter, so removing an icon lowers host.shown.
  class Icon final : public TrayIcon {
   public:
    explicit Icon(int& shown) : shown_(shown) {}
    Task<void> setTooltip(std::string) override { return readyTask(); }
    Task<void> remove() override {
      --shown_;
      return readyTask();
    }

   private:
    int& shown_;
  };

  // Each icon that is created adds one; the fixture's constructor creates the tray, so tests begin
  // with one icon shown.
  Task<std::shared_ptr<TrayIcon>> createIcon(TrayIconOptions, MouseListener, MenuListener) override {
    ++shown;
    return readyTask(std::shared_ptr<TrayIcon>(std::make_shared<Icon>(shown)));
  }

  int shown = 0;
};

class QuietWindow final : public AppWindow {
 public:
  Task<bool> isVisible() override { return readyTask(false); }
  Task<void> show() override { return readyTask(); }
  Task<void> hide() override { return readyTask(); }
  Task<void> minimize() override { return readyTask(); }
  Task<void> unminimize() override { return readyTask(); }
  Task<void> setFocus() override { return readyTask(); }
  Task<void> close() override { return readyTask(); }
  Task<void> onCloseRequested(CloseListener) override { return readyTask(); }
};

// exit does nothing, so the test process survives an update; only relaunches are counted.
class CountingProcess final : public ProcessControl {
 public:
  Task<void> exit(int) override { return readyTask(); }
  Task<void> relaunch() override {
    ++relaunches;
    return readyTask();
  }
  int relaunches = 0;
};

class NoOwner final : public TrayOwner {
 public:
  void checkNow() override {}
};

// The development service, and the app updater over the host's port with an
// updater that installs into a copy of the program in a temporary folder.
class HostAppUpdatesTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the service is already up and target already names
  // the copy's path. The tray is created before the updater loads.
  explicit HostAppUpdatesTest(ServiceOptions options = {}) : service(std::move(options)) {
    fs::copy_file(std::string(QUILLMARK_BIN_DIR) + "/quillmark", target);
    original = readAll(target);
    waitForTask(loop, tray.createTray(owner));
    waitForTask(loop, updater.load());
  }

  // This makes the service offer the given release on its next feed.
  void publish(const nlohmann::json& release) {
    service.control("POST", "/control/app/release", release);
  }
  void check() { waitForTask(loop, updater.check()); }
  // value() throws if the updater has no status yet.
  AppUpdateStatus status() const { return updater.status().value(); }

  void expectNothingChanged() {
    EXPECT_EQ(readAll(target), original);
    // Exactly one entry means only the program copy is left, with no downloads or leftovers beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(host.shown, 1);
    EXPECT_EQ(process.relaunches, 0);
    EXPECT_FALSE(store.values.contains(AppUpdater::kMarkerKey));
  }

  // Declaration order matters here: service comes before host_updater, which reads its URL, and
  // folder comes before target.
  RunningService service;
  testing::TempDir folder;
  const std::string target = folder.path() + "/quillmark";
  std::string original;
  testing::VirtualLoop loop;
  // The updater trusts the build's public key, reports the build's version as current, and
  // installs onto target.
  Updater host_updater{updaterSettings(service.service().url(), build::kUpdatePubkey),
                       std::string(build::kVersion), target};
  CountingTrayHost host;
  QuietWindow window;
  CountingProcess process;
  NoOwner owner;
  Tray tray{host, window, process};
  HostAppUpdates port{host_updater, tray, process};
  testing::MemorySettingsStore store;
  // The two callbacks answer with no InstallHold and with false.
  AppUpdater updater{port, store, [] { return readyTask(std::optional<InstallHold>()); },
                     [] { return readyTask(false); }};
};

TEST_F(HostAppUpdatesTest, GoodPackageInstallsWithoutTheTrayIconAndAsksForARelaunch) {
  EXPECT_EQ(status().current, std::string(build::kVersion));
  check();
  EXPECT_EQ(status().state, AppUpdateState::UpToDate);

  publish({{"version", "99.0.0"}, {"package", "bmV3IHByb2dyYW0K"}});  // "new program\n"
  check();
  EXPECT_EQ(status().state, AppUpdateState::Installing);
  EXPECT_EQ(readAll(target), "new program\n");
  // Installing removes the tray icon, asks for one relaunch, and stores a marker whose "to" field
  // is the new version.
  EXPECT_EQ(host.shown, 0);
  EXPECT_EQ(process.relaunches, 1);
  EXPECT_EQ(store.saved.at(AppUpdater::kMarkerKey).at("to"), "99.0.0");
}

TEST_F(HostAppUpdatesTest, RefusedPackagesChangeNothing) {
  // The refusal must name the signature mismatch and leave the program, the folder, the icon and
  // the settings as they were.
  publish({{"version", "99.0.0"}, {"defect", "bad-signature"}});  // a tampered package
  check();
  EXPECT_EQ(status().state, AppUpdateState::Error);
  EXPECT_NE(status().message->find("Quillmark 99.0.0 could not be downloaded (the update package "
                                   "is refused: the signature does not match the file"),
            std::string::npos)
      << *status().message;
  expectNothingChanged();

  publish({{"version", "99.0.1"}, {"defect", "no-signature"}});
  check();  // a feed that cannot be read offers nothing; the refused one stays pending
  EXPECT_EQ(status().latest, "99.0.0");
  expectNothingChanged();
}

TEST_F(HostAppUpdatesTest, FailedInstallBringsTheTrayIconBack) {
  publish({{"version", "99.0.0"}});
  // A folder in the program's place cannot be renamed over.
  fs::remove(target);
  fs::create_directories(target + "/lib");
  check();
  EXPECT_EQ(status().state, AppUpdateState::Error);
  EXPECT_NE(status().message->find("Quillmark 99.0.0 could not be installed (cannot write"),
            std::string::npos)
      << *status().message;
  // After the failure there is again exactly one icon, and no marker is saved.
  EXPECT_EQ(host.shown, 1);
  EXPECT_TRUE(tray.hasIcon());
  EXPECT_EQ(process.relaunches, 0);
  EXPECT_FALSE(store.values.contains(AppUpdater::kMarkerKey));
}

// Base classes are built in declaration order, so AnotherSigningKey exists before its signing()
// options are passed to the service.
class OtherKeyAppUpdatesTest : private AnotherSigningKey, public HostAppUpdatesTest {
 protected:
  OtherKeyAppUpdatesTest() : HostAppUpdatesTest(signing()) {}
};

TEST_F(OtherKeyAppUpdatesTest, PackageSignedByAnotherKeyIsRefused) {
  publish({{"version", "99.0.0"}});
  check();
  EXPECT_EQ(status().state, AppUpdateState::Error);
  EXPECT_NE(status().message->find("the signature was made with another key"), std::string::npos)
      << *status().message;
  expectNothingChanged();
}

}  // namespace
}  // namespace quillmark
