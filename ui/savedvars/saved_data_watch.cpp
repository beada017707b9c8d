/*
 * Feeds changes of the primary folder's saved-data files to the context's upload queue, through a
 * folder watch and a periodic rescan, and guards the one-time legacy copy. watchGeneration_ is the
 * shared token: each endWatch bumps it, and a listener or a starting watch() that holds an older
 * value does nothing or stops what it started. rescan starts the watch when none is active, runs
 * the guarded copy, then compares each file's size and modification time with seen_.
 */
#include "ui/savedvars/saved_data_watch.hpp"

#include "ui/savedvars/migration_marker.hpp"
#include "ui/savedvars/saved_data_files.hpp"
#include "ui/text/iso_time.hpp"
#include "ui/text/paths.hpp"

#include <utility>

namespace quillmark {

namespace {

std::string signatureOf(const FileStatus& status) {
  // A missing modification time counts as 0, so a file of 120 bytes with mtime 5 gives "120:5".
  return std::to_string(status.size) + ":" + std::to_string(status.mtime.value_or(0));
}

}  // namespace

SavedDataWatch::SavedDataWatch(FileSystemPort& fs, SettingsStore& store, GameProcessProbe& game,
                               SavedDataContext context, Clock now)
    : fs_(fs), store_(store), game_(game), context_(std::move(context)), loop_(Loop::current()) {
  // The default clock captures this, so it must not be called once the watch is gone.
  now_ = now ? std::move(now) : Clock([this] { return loop_.nowMs(); });
}

// Nobody may hear from a watch that is being destroyed: the cell stays as it was.
SavedDataWatch::~SavedDataWatch() {
  if (rescanTimer_) loop_.cancelTimer(*rescanTimer_);
  // Bumping the generation makes any listener still delivered, and any watch() still starting,
  // treat itself as stale.
  ++watchGeneration_;
  if (stopWatch_) stopWatch_();
}

void SavedDataWatch::endWatch() {
  // A watch that an earlier call is still starting must not stand either.
  ++watchGeneration_;
  // The stop function is taken out before it runs, so stopWatch_ is already empty if stopping
  // calls back into the watch.
  if (FileSystemPort::Unwatch stop = std::exchange(stopWatch_, nullptr)) stop();
  watching_.set(false);
}

Task<void> SavedDataWatch::watch() {
  endWatch();
  // Read after endWatch's bump, so this call holds the newest generation until another watch(),
  // endWatch or the destructor bumps it.
  const std::uint64_t generation = watchGeneration_;
  std::optional<std::string> folder = context_.folder();
  if (disposed_ || !folder || !context_.records()) co_return;
  std::string watched = joinPath(*folder, "WTF", "Account");
  if (!co_await fs_.exists(watched)) co_return;

  const std::string watchedKey = pathKey(watched);
  FileSystemPort::WatchListener listener = [this, generation,
                                            watchedKey](const std::vector<std::string>& paths) {
    if (generation != watchGeneration_) return;
    bool folderItself = false;
    for (const std::string& path : paths) {
      folderItself = folderItself || pathKey(path) == watchedKey;
      context_.fileChanged(path);
    }
    // The folder was deleted or moved away: what the watch held is gone.
    if (folderItself) restartWatch();
  };
  std::vector<std::string> folders{watched};
  FileSystemPort::Unwatch stop;
  try {
    stop = co_await fs_.watch(std::move(folders), std::move(listener));
  } catch (...) {
    co_return;  // the next rescan tries again
  }
  if (generation != watchGeneration_) {
    // A later watch() or dispose() came while this one started.
    if (stop) stop();
    co_return;
  }
  stopWatch_ = std::move(stop);
  watching_.set(true);
}

void SavedDataWatch::restartWatch() {
  if (disposed_) return;
  watch().detach();
}

Task<void> SavedDataWatch::rescan(bool force) {
  std::optional<std::string> folder = context_.folder();
  if (disposed_ || !folder || !context_.records()) co_return;
  if (!watching_.value()) co_await watch();
  co_await migrateSavedVarsOnce();

  std::vector<SavedDataFile> files = co_await findSavedDataFiles(fs_, *folder);
  for (const SavedDataFile& file : files) {
    FileStatus status;
    try {
      status = co_await fs_.stat(file.path);
    } catch (...) {
      continue;
    }
    std::string signature = signatureOf(status);
    // A path seen for the first time counts as changed, so the first unforced rescan reports every
    // file it finds; the signature is stored in both modes.
    auto [entry, added] = seen_.try_emplace(file.path, signature);
    const bool changed = added || entry->second != signature;
    entry->second = std::move(signature);
    if (force) {
      // Forced files are queued one after another, each one awaited, and a failing enqueue ends
      // the rescan.
      co_await context_.enqueue(file.path);
    } else if (changed) {
      context_.fileChanged(file.path);
    }
  }
}

Task<std::optional<MigrationOutcomes>> SavedDataWatch::migrateSavedVars() {
  std::optional<std::string> folder = context_.folder();
  if (!folder) co_return std::nullopt;
  const std::string key = pathKey(*folder);
  std::optional<nlohmann::json> stored = co_await store_.get(kMigrationMarkerKey);
  MigrationMarker marker = stored ? migrationMarkerFromJson(*stored) : MigrationMarker{};
  // The marker is keyed by the folder's pathKey, so each folder is copied at most once per
  // settings store.
  if (marker.contains(key)) co_return std::nullopt;
  if (!co_await context_.installedAddon()) co_return std::nullopt;
  // Only a result equal to true stops the copy; any other result lets it run.
  if (co_await game_.isRunning() == true) co_return std::nullopt;

  MigrationOutcomes outcomes = co_await migrateLegacySavedData(fs_, *folder);
  // Written only after the copy returns, whatever its outcomes. If the copy throws, the marker
  // stays unwritten and a later trigger tries again.
  marker[key] = isoTime(now_());
  nlohmann::json markerJson = migrationMarkerJson(marker);
  co_await store_.set(kMigrationMarkerKey, std::move(markerJson));
  co_return outcomes;
}

Task<std::optional<MigrationOutcomes>> SavedDataWatch::migrateOrNone() {
  try {
    co_return co_await migrateSavedVars();
  } catch (...) {
    co_return std::nullopt;  // tried again at the next trigger
  }
}

Task<std::optional<MigrationOutcomes>> SavedDataWatch::migrateSavedVarsOnce() {
  return migrating_.run([this] { return migrateOrNone(); });
}

Task<void> SavedDataWatch::rescanAfterCopy() {
  std::optional<MigrationOutcomes> outcomes = co_await migrateSavedVarsOnce();
  if (!outcomes || disposed_) co_return;
  for (const MigrationOutcome& outcome : *outcomes) {
    // One rescan covers any number of copied files, so the loop ends at the first one.
    if (outcome.outcome == "copied") {
      co_await rescan(false);
      co_return;
    }
  }
}

void SavedDataWatch::addonReported(std::string_view state) {
  if (disposed_ || (state != "up-to-date" && state != "developer")) return;
  rescanAfterCopy().detach();
}

void SavedDataWatch::startRescanTimer() {
  if (rescanTimer_ || disposed_) return;
  rescanTimer_ = loop_.startTimer(
      kRescanPeriodMs, [this] { rescan(false).detach(); }, true);
}

void SavedDataWatch::dispose() {
  if (rescanTimer_) loop_.cancelTimer(*rescanTimer_);
  rescanTimer_.reset();
  if (!disposed_) endWatch();
  disposed_ = true;
}

}  // namespace quillmark
