// SavedDataWatch: brings every change of the primary game folder's saved-data
// files to the upload queue, and runs the one-time legacy copy for that folder.
// Two ways see the changes: a recursive watch on the folder's WTF/Account,
// which reports changed paths as they happen, and a rescan, which looks at the
// size and modification time of every saved-data file and reports those that
// differ from its last look (a forced one queues them all). Both run only
// while the primary folder's saved data is recorded (a WoW: Forever folder).
//
// The legacy copy runs at most once at a time (callers join the run in
// progress) and, once it has run for a folder, never again for it: the marker
// `savedVarsMigrated` keeps the time per folder. It runs only while the addon
// is installed and the game is not known to be running.
//
// Watches: only the latest watch() counts. A watch that a superseded call
// starts is ended as soon as it has started, so overlapping calls leave
// exactly one watch. A report that names the watched folder itself (it was
// deleted or moved away, as when the game is reinstalled) ends the watch and
// starts it afresh: when the folder is back the new watch covers it, else
// `watching` stays false and every rescan tries again.
//
// Loop thread only, on the loop current at construction; the ports and the
// operations of the context must outlive the watch, and the watch its tasks.
#pragma once

#include "ui/async/loop.hpp"
#include "ui/async/shared.hpp"
#include "ui/async/task.hpp"
#include "ui/async/value_cell.hpp"
#include "ui/ports/file_system_port.hpp"
#include "ui/ports/game_process_probe.hpp"
#include "ui/ports/settings_store.hpp"
#include "ui/savedvars/legacy_migration.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

inline constexpr std::int64_t kRescanPeriodMs = 600'000;

// What the core tells the watch and what it lets the watch do.
struct SavedDataContext {
  // The primary game folder's path, or none.
  std::function<std::optional<std::string>()> folder;
  // Whether the primary folder's saved data is watched and uploaded (its game
  // is WoW: Forever).
  std::function<bool()> records;
  // The addon version installed in the primary folder, or none.
  std::function<Task<std::optional<std::string>>()> installedAddon;
  // The upload queue: report a changed path (it settles first), or queue one now.
  std::function<void(std::string path)> fileChanged;
  std::function<Task<void>(std::string path)> enqueue;
};

using MigrationOutcomes = std::vector<MigrationOutcome>;

class SavedDataWatch {
 public:
  using Clock = std::function<std::int64_t()>;

  // Without a clock, the loop's wall clock (the marker's times).
  SavedDataWatch(FileSystemPort& fs, SettingsStore& store, GameProcessProbe& game,
                 SavedDataContext context, Clock now = {});
  SavedDataWatch(const SavedDataWatch&) = delete;
  SavedDataWatch& operator=(const SavedDataWatch&) = delete;
  ~SavedDataWatch();

  // True while a watch is active.
  ValueCell<bool>& watching() { return watching_; }

  // Ends the active watch and, when the primary folder is recorded and has a
  // WTF/Account folder, starts a new one. A failed existence test fails it; a
  // watch that fails to start is dropped (`watching` stays false).
  Task<void> watch();
  // Looks at every saved-data file of a recorded primary folder, after
  // starting the watch when none is active and after the legacy copy: forced,
  // it queues each file in turn, else it reports those whose size or
  // modification time changed. A file whose status cannot be read is passed
  // over. Fails when the existence test, the finder or a queueing fails.
  Task<void> rescan(bool force);
  // The guarded legacy copy for the primary folder: its outcomes, or none when
  // it did not run (no folder, marked already, no addon installed, the game
  // running). Fails when a step fails; the marker is then not written.
  Task<std::optional<MigrationOutcomes>> migrateSavedVars();
  // migrateSavedVars(), or the run in progress; none also when it failed.
  // Never fails.
  Task<std::optional<MigrationOutcomes>> migrateSavedVarsOnce();

  // A status of the primary folder's addon updater: on "up-to-date" or
  // "developer" the legacy copy is tried, and a copy made is reported through
  // an unforced rescan, which nobody awaits.
  void addonReported(std::string_view state);
  // Starts the unforced rescan every 10 minutes; nobody awaits them. Once.
  void startRescanTimer();

  // Ends the watch and the timer; reports that still arrive are ignored.
  void dispose();

 private:
  Task<std::optional<MigrationOutcomes>> migrateOrNone();
  Task<void> rescanAfterCopy();
  void endWatch();
  void restartWatch();

  FileSystemPort& fs_;
  SettingsStore& store_;
  GameProcessProbe& game_;
  SavedDataContext context_;
  Clock now_;
  Loop& loop_;

  ValueCell<bool> watching_{false};
  FileSystemPort::Unwatch stopWatch_;
  std::uint64_t watchGeneration_ = 0;  // which watch() call is the latest
  std::map<std::string, std::string> seen_;  // path -> "size:mtime"
  Shared<std::optional<MigrationOutcomes>> migrating_;
  std::optional<Loop::TimerId> rescanTimer_;
  bool disposed_ = false;
};

}  // namespace quillmark
