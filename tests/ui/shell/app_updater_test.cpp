/*
 * Drives AppUpdater through FakeAppUpdates, an in-memory settings store and a virtual loop,
 * following the road from a feed check through download, marker write, install and relaunch. The
 * fixture's start() stands for a program start: a fresh updater over the same store is built and
 * loaded, so a test can read back what an earlier run left on disk. The updater asks two
 * callbacks, one for the install hold (counted in holdAsks) and one for whether the window is
 * visible, and both run whileAsked first, so a test can act in the middle of a question.
 * port.calls records the order of feed operations, and most tests compare it whole.
 */
#include "ui/shell/app_updater.hpp"

#include "tests/support/failure_of.hpp"
#include "tests/support/fake_app_updates.hpp"
#include "tests/support/memory_settings_store.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using nlohmann::json;
using testing::FakeAppUpdates;
using testing::MemorySettingsStore;
using testing::runTask;
using testing::VirtualLoop;
using State = AppUpdateState;
using Calls = std::vector<std::string>;

class AppUpdaterTest : public ::testing::Test {
 protected:
  // A start of the program: a fresh updater over `store`, loaded.
  void start() {
    // The previous updater is destroyed before the new one is built, so two updaters never exist
    // at once over the same port and store.
    updater.reset();
    updater = std::make_unique<AppUpdater>(
        port, store,
        [this]() -> Task<std::optional<InstallHold>> {
          ++holdAsks;
          if (whileAsked) whileAsked();
          // The current value of hold is read on each ask, so changing hold between rechecks
          // changes the next answer.
          return readyTask(hold);
        },
        [this] {
          if (whileAsked) whileAsked();
          // This answer becomes the marker's showWindow: with visible true, the marker written
          // before install holds true.
          return visible ? readyTask(true) : readyTask(false);
        });
    runTask(loop, updater->load());
  }

  const AppUpdateStatus& status() const { return updater->status().value(); }
  std::optional<std::string> line() const { return appUpdateLine(status()); }
  void check() { runTask(loop, updater->check()); }

  std::vector<std::string> unhandled;
  VirtualLoop loop;
  MemorySettingsStore store;
  FakeAppUpdates port;
  // Empty means nothing holds the install back, so a found update goes on to install.
  std::optional<InstallHold> hold;
  int holdAsks = 0;
  bool visible = false;
  // Runs while the hold or the window is asked, as another part would meanwhile.
  std::function<void()> whileAsked;
  std::unique_ptr<AppUpdater> updater;

  void SetUp() override {
    // Each unhandled failure is recorded instead of escaping, so a test can assert that none
    // occurred.
    setUnhandledFailureHandler([this](std::exception_ptr) { unhandled.push_back("failure"); });
  }
};

TEST_F(AppUpdaterTest, LoadReadsTheMarkerOfTheLastInstallAndDeletesIt) {
  struct Case {
    const char* name;
    json marker;
    State state;
    std::optional<std::string> updatedFrom;
    bool showWindow;
    std::optional<std::string> line;
  };
  // The fake reports 0.1.10 as running. A marker whose to matches it (0.1.9 to 0.1.10) counts as
  // taken and sets updatedFrom. A different to (0.1.11) becomes an Error. A from equal to to, or a
  // null from, names no update. showWindow is handed on only when the marker's to is the running
  // version, so the "did not take" case reports false despite holding true.
  const Case cases[] = {
      {"no marker", json(), State::Idle, {}, false, std::nullopt},
      {"took", {{"from", "0.1.9"}, {"to", "0.1.10"}, {"at", "x"}, {"showWindow", false}},
       State::Idle, "0.1.9", false, "Updated to 0.1.10."},
      {"did not take", {{"from", "0.1.9"}, {"to", "0.1.11"}, {"at", "x"}, {"showWindow", true}},
       State::Error, {}, false, "Quillmark 0.1.11 did not install; the app tries again later."},
      {"same version", {{"from", "0.1.10"}, {"to", "0.1.10"}, {"at", "x"}, {"showWindow", true}},
       State::Idle, {}, true, std::nullopt},
      {"from nothing", {{"from", nullptr}, {"to", "0.1.9"}, {"at", "x"}, {"showWindow", true}},
       State::Idle, {}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.values = json::object();
    // A null marker in the table stands for the key being absent from the store.
    if (!c.marker.is_null()) store.values[AppUpdater::kMarkerKey] = c.marker;
    start();
    EXPECT_EQ(status().state, c.state);
    EXPECT_EQ(status().current, "0.1.10");
    EXPECT_EQ(status().updatedFrom, c.updatedFrom);
    EXPECT_EQ(updater->showWindowAfterUpdate(), c.showWindow);
    EXPECT_EQ(line(), c.line);
    EXPECT_FALSE(store.values.contains(AppUpdater::kMarkerKey));
  }
}

TEST_F(AppUpdaterTest, LoadFallsBackWhenTheHostCannotTell) {
  // With the running version unknown, the marker cannot be matched to it, so load reports Error.
  // autoUpdate defaults to on when its key is missing.
  port.current.reset();
  store.values[AppUpdater::kMarkerKey] = {{"from", "0.1.9"}, {"to", "0.1.10"}};
  start();
  // Without the running version the install cannot be shown to have taken.
  EXPECT_EQ(status().state, State::Error);
  EXPECT_EQ(status().current, std::nullopt);
  EXPECT_TRUE(status().autoUpdate);

  store.values[AppUpdater::kAutoKey] = false;
  start();
  EXPECT_FALSE(status().autoUpdate);

  MemorySettingsStore broken;
  // A store whose load fails still gives an Idle updater with automatic updates on.
  broken.failLoad("the settings file is damaged");
  AppUpdater onBroken(port, broken, [] { return readyTask(std::optional<InstallHold>()); },
                      [] { return readyTask(false); });
  runTask(loop, onBroken.load());
  EXPECT_EQ(onBroken.status().value().state, State::Idle);
  EXPECT_TRUE(onBroken.status().value().autoUpdate);
}

TEST_F(AppUpdaterTest, CheckWithNothingNewerIsUpToDateAndKeepsTheUpdatedLine) {
  store.values[AppUpdater::kMarkerKey] = {{"from", "0.1.9"}, {"to", "0.1.10"}};
  start();
  // A check with nothing newer moves the state to UpToDate, yet the line keeps naming the earlier
  // update, because updatedFrom survives the check.
  check();
  EXPECT_EQ(status().state, State::UpToDate);
  EXPECT_EQ(line(), "Updated to 0.1.10.");

  port.failCheck = true;  // a feed that fails offers nothing
  check();
  EXPECT_EQ(status().state, State::UpToDate);
  // A failed feed check is not turned into an unhandled failure.
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(AppUpdaterTest, QuietMomentDownloadsStoresAndFlushesTheMarkerThenInstallsAndRelaunches) {
  visible = true;
  start();
  port.offered = "0.2.0";
  json onDisk;
  // Snapshots what was flushed at the moment install is called, proving the marker reached the
  // disk before the install began; from is the running version, to is the offered one, and
  // showWindow comes from visible.
  port.onInstall = [&] { onDisk = store.saved; };
  check();

  EXPECT_EQ(port.calls, (Calls{"check", "download 0.2.0", "install 0.2.0", "relaunch"}));
  EXPECT_EQ(status().state, State::Installing);
  EXPECT_EQ(line(), "Installing Quillmark 0.2.0; it starts again by itself.");
  json marker = onDisk.at(AppUpdater::kMarkerKey);
  EXPECT_EQ(marker.at("from"), "0.1.10");
  EXPECT_EQ(marker.at("to"), "0.2.0");
  EXPECT_EQ(marker.at("at"), "2026-01-01T00:00:00.000Z");
  EXPECT_EQ(marker.at("showWindow"), true);
}

TEST_F(AppUpdaterTest, MarkerOnDiskTellsTheNextStartWhetherTheInstallTook) {
  start();
  port.offered = "0.2.0";
  check();

  // The process ended in the install; the next start reads what reached the disk.
  store.values = store.saved;
  port.current = "0.2.0";
  port.offered.reset();
  start();
  EXPECT_EQ(status().updatedFrom, "0.1.10");
  EXPECT_EQ(line(), "Updated to 0.2.0.");
  check();
  EXPECT_EQ(line(), "Updated to 0.2.0.");
}

TEST_F(AppUpdaterTest, HeldUpdateWaitsAndAsksTheHoldAgainEveryThirtySeconds) {
  start();
  port.offered = "0.2.0";
  hold = InstallHold::Upload;
  check();
  EXPECT_EQ(status().state, State::Ready);
  EXPECT_EQ(line(), "Quillmark 0.2.0 installs after this upload.");
  EXPECT_EQ(holdAsks, 1);

  // The hold is asked again every 30,000 ms: at 29,999 nothing has happened, and one more
  // millisecond fires the recheck, which runReady lets finish.
  loop.advance(29'999);
  EXPECT_EQ(holdAsks, 1);
  loop.advance(1);
  loop.runReady();
  EXPECT_EQ(holdAsks, 2);
  EXPECT_EQ(status().state, State::Ready);

  hold.reset();
  loop.advance(30'000);
  loop.runReady();
  EXPECT_EQ(holdAsks, 3);
  // Once the hold clears, the third ask leads to the install, and no recheck timer remains.
  EXPECT_EQ(port.calls, (Calls{"check", "download 0.2.0", "install 0.2.0", "relaunch"}));
  EXPECT_EQ(loop.pendingTimers(), 0U);
}

TEST_F(AppUpdaterTest, RestartNowInstallsAtOnceWhateverHolds) {
  start();
  port.offered = "0.2.0";
  hold = InstallHold::Window;
  check();
  EXPECT_EQ(line(), "Quillmark 0.2.0 is ready; it installs when you close this window.");
  // installNow installs even while the Window hold stands.
  runTask(loop, updater->installNow());
  EXPECT_EQ(port.calls, (Calls{"check", "download 0.2.0", "install 0.2.0", "relaunch"}));
  EXPECT_EQ(loop.pendingTimers(), 0U);  // the re-check went with the install
}

TEST_F(AppUpdaterTest, InstallNowWithNothingPendingDoesNothing) {
  start();
  runTask(loop, updater->installNow());
  EXPECT_TRUE(port.calls.empty());
  EXPECT_EQ(status().state, State::Idle);
}

TEST_F(AppUpdaterTest, AutoOffLeavesAFoundUpdateAvailableUntilInstallAndRestart) {
  store.values[AppUpdater::kAutoKey] = false;
  start();
  port.offered = "0.2.0";
  check();
  EXPECT_EQ(status().state, State::Available);
  EXPECT_EQ(status().latest, "0.2.0");
  EXPECT_EQ(port.calls, (Calls{"check"}));

  // With automatic updates off, a check only finds the update; installNow then downloads, installs
  // and relaunches it.
  runTask(loop, updater->installNow());
  EXPECT_EQ(port.calls, (Calls{"check", "download 0.2.0", "install 0.2.0", "relaunch"}));
}

TEST_F(AppUpdaterTest, SettingOffCancelsTheRecheckAndOnContinues) {
  start();
  port.offered = "0.2.0";
  hold = InstallHold::Addon;
  check();
  // Turning automatic updates off clears the hold and stores the setting, and 60 seconds pass with
  // no recheck asking the hold.
  runTask(loop, updater->setAuto(false));
  EXPECT_EQ(status().state, State::Available);
  EXPECT_EQ(status().waitingFor, std::nullopt);
  EXPECT_EQ(store.values.at(AppUpdater::kAutoKey), false);
  loop.advance(60'000);
  EXPECT_EQ(holdAsks, 1);

  hold.reset();
  // Turning them on again asks the hold at once; with nothing holding, the install follows.
  runTask(loop, updater->setAuto(true));
  loop.runReady();
  EXPECT_EQ(holdAsks, 2);
  EXPECT_EQ(port.calls, (Calls{"check", "download 0.2.0", "install 0.2.0", "relaunch"}));
}

TEST_F(AppUpdaterTest, SameVersionReusesTheDownloadANewerOneReplacesIt) {
  start();
  port.offered = "0.2.0";
  hold = InstallHold::SignIn;
  check();
  // A second check for the same version does not download again; its calls end with close. A newer
  // version closes the held one and downloads the new one.
  check();
  EXPECT_EQ(port.calls, (Calls{"check", "download 0.2.0", "check", "close 0.2.0"}));
  EXPECT_EQ(line(), "Quillmark 0.2.0 installs once you are signed in.");

  port.calls.clear();
  port.offered = "0.3.0";
  check();
  EXPECT_EQ(port.calls, (Calls{"check", "close 0.2.0", "download 0.3.0"}));
  EXPECT_EQ(status().latest, "0.3.0");
}

TEST_F(AppUpdaterTest, FailedDownloadShowsItsErrorAndTheNextCheckDownloadsAgain) {
  start();
  port.offered = "0.2.0";
  // Versions listed in failDownload fail with the fake's message; the next check closes the held
  // 0.2.0 and downloads it again.
  port.failDownload = {"0.2.0"};
  check();
  EXPECT_EQ(status().state, State::Error);
  EXPECT_EQ(line(), "Quillmark 0.2.0 could not be downloaded (no network); the app tries again later.");

  port.failDownload.clear();
  port.calls.clear();
  check();
  EXPECT_EQ(port.calls,
            (Calls{"check", "close 0.2.0", "download 0.2.0", "install 0.2.0", "relaunch"}));
}

TEST_F(AppUpdaterTest, FailedInstallRemovesTheMarkerAndStartsOverAtTheNextCheck) {
  start();
  port.offered = "0.2.0";
  port.failInstall = {"0.2.0"};
  check();
  EXPECT_EQ(status().state, State::Error);
  EXPECT_EQ(line(), "Quillmark 0.2.0 could not be installed (disk full); the app tries again later.");
  // After a failed install the marker is removed and the download closed, so the next check starts
  // again from the download.
  EXPECT_FALSE(store.values.contains(AppUpdater::kMarkerKey));
  EXPECT_EQ(port.calls, (Calls{"check", "download 0.2.0", "install 0.2.0", "close 0.2.0"}));

  port.failInstall.clear();
  port.calls.clear();
  check();
  EXPECT_EQ(port.calls, (Calls{"check", "download 0.2.0", "install 0.2.0", "relaunch"}));
}

TEST_F(AppUpdaterTest, MarkerThatCannotBeStoredKeepsTheInstallFromStarting) {
  start();
  port.offered = "0.2.0";
  hold = InstallHold::Upload;
  check();
  store.failWrites("cannot save the settings");
  // When the marker cannot be saved, installNow fails with the store's message, install is never
  // called, and the state stays Ready.
  EXPECT_EQ(testing::failureOf([&] { runTask(loop, updater->installNow()); }), "cannot save the settings");
  EXPECT_EQ(port.calls, (Calls{"check", "download 0.2.0"}));
  EXPECT_EQ(status().state, State::Ready);
}

TEST_F(AppUpdaterTest, RequestsWhileACheckRunsJoinIt) {
  start();
  port.offered = "0.2.0";
  hold = InstallHold::Upload;
  // checkGate keeps the feed check open, so the periodic check, installNow and the second check
  // all wait on the same check; because that check was held, installNow joining it did not force
  // an install.
  port.checkGate.emplace();
  Task<void> periodic = updater->check();
  Task<void> restartNow = updater->installNow();
  Task<void> again = updater->check();
  loop.runReady();
  EXPECT_FALSE(restartNow.done());
  port.checkGate->resolve();
  port.checkGate.reset();
  runTask(loop, restartNow);
  EXPECT_TRUE(periodic.done());
  EXPECT_TRUE(again.done());
  // The check that ran was held, so nothing was installed.
  EXPECT_EQ(port.calls, (Calls{"check", "download 0.2.0"}));
  EXPECT_EQ(status().state, State::Ready);
}

TEST_F(AppUpdaterTest, DisposeStopsTheRecheck) {
  start();
  port.offered = "0.2.0";
  hold = InstallHold::Upload;
  check();
  updater->dispose();
  // After dispose, 120 seconds pass with no recheck and no timer left.
  loop.advance(120'000);
  EXPECT_EQ(holdAsks, 1);
  EXPECT_EQ(loop.pendingTimers(), 0U);
}

// The core stops while the updater waits somewhere on its road to an install,
// or is asked to go on afterwards: nothing is downloaded or installed after the
// stop, and no marker is left for the next start to misread.
TEST_F(AppUpdaterTest, ADisposedUpdaterDownloadsAndInstallsNothing) {
  enum class Stop { WhileTheFeedIsAsked, WhileTheHoldIsAsked, WhileTheWindowIsAsked, BeforeRestartNow,
                    BeforeTurningAutoOn };
  const std::pair<Stop, const char*> stops[] = {
      {Stop::WhileTheFeedIsAsked, "while the feed is asked"},
      {Stop::WhileTheHoldIsAsked, "while the hold is asked"},
      {Stop::WhileTheWindowIsAsked, "while the window is asked for the marker"},
      {Stop::BeforeRestartNow, "before Restart now"},
      {Stop::BeforeTurningAutoOn, "before automatic updates are turned on"},
  };
  for (const auto& [stop, name] : stops) {
    SCOPED_TRACE(name);
    port.calls.clear();
    whileAsked = nullptr;
    store.values = json::object();
    start();
    port.offered = "0.2.0";
    // Counts the feed calls made before the first stop, so only the calls after it are checked;
    // later disposeNow calls keep the first count.
    std::size_t atStop = 0;
    auto disposeNow = [&] {
      if (atStop == 0) atStop = port.calls.size();
      updater->dispose();
    };
    switch (stop) {
      case Stop::WhileTheFeedIsAsked: {
        port.checkGate.emplace();
        Task<void> checking = updater->check();
        loop.runReady();
        disposeNow();
        port.checkGate->resolve();
        port.checkGate.reset();
        runTask(loop, checking);
        break;
      }
      case Stop::WhileTheHoldIsAsked:
      case Stop::WhileTheWindowIsAsked: {
        int asks = 0;
        whileAsked = [&, stop = stop] {
          // With nothing holding, the hold is asked first and the window second, when the marker
          // is written, so the updater is stopped at ask 1 or ask 2.
          if (++asks == (stop == Stop::WhileTheHoldIsAsked ? 1 : 2)) disposeNow();
        };
        check();
        break;
      }
      case Stop::BeforeRestartNow:
        hold = InstallHold::Upload;
        check();
        disposeNow();
        runTask(loop, updater->installNow());
        break;
      case Stop::BeforeTurningAutoOn:
        runTask(loop, updater->setAuto(false));
        check();
        disposeNow();
        runTask(loop, updater->setAuto(true));
        break;
    }
    // Long enough for any recheck timer left behind to fire.
    loop.advance(120'000);

    const Calls after(port.calls.begin() + static_cast<std::ptrdiff_t>(atStop), port.calls.end());
    for (const std::string& call : after) {
      // rfind at position 0 tests for a prefix, so any download or install call after the stop
      // fails the test.
      EXPECT_EQ(call.rfind("download", 0), std::string::npos) << call;
      EXPECT_EQ(call.rfind("install", 0), std::string::npos) << call;
      EXPECT_NE(call, "relaunch");
    }
    EXPECT_FALSE(store.values.contains(AppUpdater::kMarkerKey));
    EXPECT_EQ(loop.pendingTimers(), 0U);
    // Clears the Upload hold set by one case, so the next pass starts unheld.
    hold.reset();
  }
}

}  // namespace
}  // namespace quillmark
