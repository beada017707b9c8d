// AppUpdater: keeps the program itself current. A check that finds a newer
// version downloads it at once and installs it at a quiet moment (the hold
// gives no reason), asking the hold again every 30 s while it holds; with
// automatic updating off a found update waits for installNow(). Before an
// install it stores the marker `appUpdateInstalling` and flushes the store, so
// that the next start can tell from it whether the install took.
//
// check, installNow, the continuation after setAuto(true) and the hold
// re-check run one at a time: a request made while one runs joins it and does
// no work of its own. Loop thread only; the port, the store and the functions
// must outlive the updater and its operations.
#pragma once

#include "ui/async/loop.hpp"
#include "ui/async/shared.hpp"
#include "ui/async/value_cell.hpp"
#include "ui/ports/app_updates.hpp"
#include "ui/ports/settings_store.hpp"
#include "ui/shell/app_update_status.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quillmark {

class AppUpdater {
 public:
  static constexpr std::int64_t kHoldRecheckMs = 30'000;
  static constexpr const char* kAutoKey = "appAutoUpdate";
  static constexpr const char* kMarkerKey = "appUpdateInstalling";

  using Hold = std::function<Task<std::optional<InstallHold>>()>;
  using WindowVisible = std::function<Task<bool>()>;
  using Clock = std::function<std::int64_t()>;

  // `now` is the wall clock in milliseconds, by default the current loop's.
  AppUpdater(AppUpdates& port, SettingsStore& store, Hold hold, WindowVisible windowVisible,
             Clock now = {});
  AppUpdater(const AppUpdater&) = delete;
  AppUpdater& operator=(const AppUpdater&) = delete;
  ~AppUpdater() { dispose(); }

  // Reads the setting and the marker of the last install; once, at start.
  Task<void> load();
  // Looks for an update and carries it as far as it may go.
  Task<void> check();
  // Installs the pending update now, downloading it first when needed, whatever
  // the setting and the hold. Fails when the marker cannot be stored or the
  // relaunch fails.
  Task<void> installNow();
  // Stores and applies "Update Quillmark by itself".
  Task<void> setAuto(bool value);
  // Stops the hold re-check, for good: from then on nothing is downloaded or
  // installed, whatever was on its way, and every request completes at once.
  void dispose();

  const ValueCell<AppUpdateStatus>& status() const { return status_; }
  ValueCell<AppUpdateStatus>& status() { return status_; }
  // Whether the window was visible when the install that took began.
  bool showWindowAfterUpdate() const { return showWindowAfterUpdate_; }

 private:
  Task<void> serially(std::function<Task<void>()> work);
  Task<void> run();
  Task<void> continuePending();
  Task<bool> fetchPending();
  Task<void> install();
  Task<void> installPending();
  void pollMoment();
  void clearPoll();
  void change(const std::function<void(AppUpdateStatus&)>& edit);

  AppUpdates& port_;
  SettingsStore& store_;
  Hold hold_;
  WindowVisible windowVisible_;
  Clock now_;
  Loop& loop_;
  ValueCell<AppUpdateStatus> status_;
  bool showWindowAfterUpdate_ = false;
  std::shared_ptr<UpdateHandle> pending_;
  bool downloaded_ = false;
  Shared<void> running_;
  std::optional<Loop::TimerId> momentPoll_;
  bool disposed_ = false;
};

}  // namespace quillmark
