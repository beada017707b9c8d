// Recorder: the core of the interface. The root service builds it once from the
// host's ports; it makes every long-lived component (service client, account,
// addon updater, upload queue, app event stream, app updater, check
// scheduler), wires them to each other and starts them in a fixed order. It
// owns the chosen game folders, the world-map choice, the Tester switch and two
// timers: an unforced rescan of the saved data every 10 minutes and a test
// every 15 s whether the game runs. The screens reach the components only
// through the root service, which reads the cells here and calls the
// operations.
//
// Construction calls no port. start() runs once. A start that fails half way
// fails with that failure and leaves what had begun running (the account, the
// queue, the stream), but `started` stays false, so the scheduler and the
// timers never start. A stored folder that the host refuses (its grant was
// lost) fails no start: the run goes on without a folder and names it in
// `folderToChooseAgain`. stop() ends the activity for good; the cells keep
// their last values.
//
// Loop thread only, on the loop current at construction. The ports outlive the
// core, and the core every operation started on it: drain the loop before
// destroying it.
#pragma once

#include "ui/addon/addon_updater.hpp"
#include "ui/async/loop.hpp"
#include "ui/async/task.hpp"
#include "ui/async/value_cell.hpp"
#include "ui/core/recorder_deps.hpp"
#include "ui/game/folder_candidate.hpp"
#include "ui/game/folder_choice.hpp"
#include "ui/game/folder_picks.hpp"
#include "ui/game/folder_record.hpp"
#include "ui/game/games.hpp"
#include "ui/savedvars/legacy_migration.hpp"
#include "ui/savedvars/saved_data_watch.hpp"
#include "ui/service/account.hpp"
#include "ui/service/app_event_stream.hpp"
#include "ui/service/service_api.hpp"
#include "ui/shell/app_update_status.hpp"
#include "ui/shell/app_updater.hpp"
#include "ui/shell/check_scheduler.hpp"
#include "ui/upload/play_sessions.hpp"
#include "ui/upload/upload_gate.hpp"
#include "ui/upload/upload_queue.hpp"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

class Recorder {
 public:
  static constexpr std::int64_t kGameTestMs = 15'000;
  static constexpr const char* kWorldPathsKey = "worldPaths";
  static constexpr const char* kTesterKey = "tester";

  explicit Recorder(RecorderDeps deps);
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  ~Recorder();

  // Settings, the queue's record, first-run autostart, the app-update marker,
  // the account, the move to the game's own Forever folder and the primary
  // folder; then the scheduler, the rescan timer and the game test. Once.
  Task<void> start();
  // Ends the watch, the timers and every component's work.
  void stop();

  const RecorderDeps& deps() const { return deps_; }
  const ServiceApi& api() const { return api_; }
  Account& account() { return account_; }
  AddonUpdater& updater() { return updater_; }
  UploadQueue& uploads() { return uploads_; }
  AppEventStream& stream() { return stream_; }
  // Null without the app-updates port.
  AppUpdater* appUpdater() { return appUpdater_.get(); }
  CheckScheduler& scheduler() { return scheduler_; }

  // The primary folder (settings key "client") and the further chosen ones.
  ValueCell<std::optional<FolderRecord>>& folder() { return choice_.folder(); }
  ValueCell<std::vector<FolderRecord>>& extraFolders() { return choice_.extraFolders(); }
  // A stored folder the host refused at the start, for the user to choose again.
  ValueCell<std::optional<FolderRecord>>& folderToChooseAgain() { return choice_.toChooseAgain(); }
  // The other games' folders with their addon status.
  ValueCell<std::vector<OtherGame>>& others() { return choice_.others(); }
  // Whether the saved-data watch runs.
  ValueCell<bool>& watching() { return savedData_.watching(); }
  ValueCell<bool>& worldPaths() { return worldPaths_; }
  // The last game test: true only when the game was seen running.
  ValueCell<bool>& playing() { return playing_; }
  ValueCell<bool>& tester() { return tester_; }
  // The message of the last failed Tester change.
  ValueCell<std::optional<std::string>>& testerError() { return testerError_; }

  // As the addon status last reported it.
  const std::optional<std::string>& installedAddon() const { return installedAddon_; }
  const std::optional<std::string>& appVersion() const { return appVersion_; }
  bool started() const { return started_; }

  // The primary folder followed by the extra ones; empty without a primary.
  std::vector<FolderRecord> folders() const { return choice_.folders(); }
  // The primary folder's game; Forever without one.
  Game game() const { return choice_.game(); }
  // Whether the primary folder's saved data is watched and uploaded.
  bool records() const { return choice_.records(); }

  // The scheduler's nudge for that check: a release or a refused format.
  void onRelease(CheckKind kind);
  // Both checks now and a fresh schedule.
  void wake();
  // The addon checks and the app check side by side.
  Task<void> checkUpdates();
  // The `status` of an `account` event: a check unless it says what the
  // account already is. At most one such check runs and one waits, however
  // many events come meanwhile.
  void heard(const std::string& status);
  Task<DetectionResult> detect();
  Task<DetectionResult> resolvePicked(std::string path);
  // Stores the choice and runs the addon check twice: a first call may join a
  // check that began with the old choice.
  Task<void> setWorldPaths(bool wanted);
  // Asks the service to change Tester; true when it answered. Never fails: a
  // failure the account did not take over leaves its message in testerError.
  Task<bool> setTester(bool wanted);
  // Adopts a Tester value; turned on after the start, every file is queued.
  void heardTester(bool value);
  // The installed version, the one-time migration, the watch, a forced rescan,
  // then the addon check, not waited for.
  Task<void> startFolder();
  // True only when the game probe says so; false when it cannot tell or fails.
  Task<bool> inSession();

  // Folder choice and the other games' folders.
  Task<void> useFolders(std::vector<FolderCandidate> chosen);
  Task<void> useFolder(FolderCandidate chosen);
  // The primary folder's addon check and the other games' folders side by side.
  Task<void> installAddon();
  // At each start: a stored Forever folder moves to the game's own Forever
  // folder beside it.
  Task<void> moveToLaunchedForever();

  // The saved-data watch and rescan: forced, every file is queued; else the
  // files whose size or time changed since the last look are reported.
  Task<void> watch();
  Task<void> rescan(bool force);
  // The one-time legacy copy for the primary folder; none when it did not run.
  Task<std::optional<MigrationOutcomes>> migrateSavedVarsOnce();

  // What holds a downloaded app update back: the upload queue, the primary
  // addon updater, a sign-in, then a visible window with no folder chosen.
  Task<std::optional<InstallHold>> appInstallHold();
  // False without a window port, true when asking fails.
  Task<bool> windowVisible();

 private:
  UploadContext uploadContext();
  FolderChoiceContext folderContext();
  SavedDataContext savedDataContext();
  void watchAccount();
  Task<void> readSettings();
  Task<void> testGame();
  Task<void> checkForEvents();
  std::string testerFailureText(const std::exception_ptr& failure) const;

  RecorderDeps deps_;
  Loop& loop_;

  ValueCell<bool> worldPaths_{false};
  ValueCell<bool> playing_{false};
  ValueCell<bool> tester_{true};
  ValueCell<std::optional<std::string>> testerError_;
  std::optional<std::string> installedAddon_;
  std::optional<std::string> appVersion_;
  std::optional<Loop::TimerId> gameTest_;
  bool started_ = false;
  bool stopped_ = false;

  ServiceApi api_;
  Account account_;
  AccountGate gate_{account_};
  FolderChoice choice_;
  AddonUpdater updater_;
  PlaySessions sessions_;
  UploadQueue uploads_;
  SavedDataWatch savedData_;
  AppEventStream stream_;
  std::unique_ptr<AppUpdater> appUpdater_;
  CheckScheduler scheduler_;

  // The account check for the stream's events: running, and asked for again.
  bool eventCheckRunning_ = false;
  bool eventCheckAgain_ = false;

  // What the account watch remembers between states.
  bool couldUpload_ = false;
  AccountStatus previousState_ = AccountStatus::checking;

  Subscription streamWatch_;
  Subscription addonWatch_;
  Subscription testerAdoption_;
  Subscription accountWatch_;
};

}  // namespace quillmark
