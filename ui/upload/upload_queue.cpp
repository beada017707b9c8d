/*
 * Keeps a persisted queue of saved-data file paths and works through the due items one at a time
 * by calling handle() on each. A file change first waits out a per-path settle timer, then
 * enqueue() adds or re-arms the item, saves the record and kicks. kick() starts run() unless one
 * is active, in which case it sets again_ so exactly one more pass follows. process() repeats
 * while sending() holds, taking the first item whose nextAt has passed, and afterwards
 * scheduleWake() arms one timer for the earliest nextAt. publish() rebuilds UploadStatus from
 * record_ and the in-memory problems_ after every save and at the start and end of each pass.
 */
#include "ui/upload/upload_queue.hpp"

#include "ui/savedvars/character_labels.hpp"
#include "ui/text/iso_time.hpp"
#include "ui/upload/upload_record_json.hpp"

#include <algorithm>

namespace quillmark {

namespace {

constexpr const char* kRecordKey = "uploads";
// Label for a problem whose path has no owner, that is, when ownerOf returns none.
constexpr const char* kNoOwnerLabel = "Saved variables";

}  // namespace

UploadQueue::UploadQueue(FileSystemPort& fs, const ServiceApi& api, SettingsStore& store,
                         UploadGate& gate, UploadContext context, Clock now)
    : fs_(fs),
      api_(api),
      store_(store),
      gate_(gate),
      context_(std::move(context)),
      loop_(Loop::current()),
      now_(now ? std::move(now) : Clock([this] { return loop_.nowMs(); })) {}

// Cancels every timer, whose callbacks capture this, so none fires after destruction.
UploadQueue::~UploadQueue() { dispose(); }

Task<void> UploadQueue::load() {
  std::optional<nlohmann::json> stored = co_await store_.get(kRecordKey);
  // With nothing stored, the record keeps its empty defaults; the status is published either way
  // so observers get a first value.
  if (stored) record_ = uploadRecordFromJson(*stored);
  publish();
}

std::optional<OwnerRecord> UploadQueue::ownerOf(std::string_view path,
                                                const std::optional<std::string>& folder,
                                                const std::optional<ProbedCharacter>& character) {
  if (!folder) return std::nullopt;
  std::optional<SavedDataFile> file = classifySavedDataFile(*folder, path);
  if (!file) return std::nullopt;
  // Every classified file of a kind other than "character" is owned by the account.
  if (file->kind != "character") return OwnerRecord{OwnerKind::Account, "Account", std::nullopt};
  // Gives characterOf the file's character name, or empty text when the file names none, together
  // with the probed character; the label comes from the resulting record.
  CharacterRecord record = characterOf(file->character.value_or(""), character);
  return OwnerRecord{OwnerKind::Character, characterLabel(record), record};
}

bool UploadQueue::queueable(std::string_view path) const {
  if (context_.paused()) return false;
  std::optional<std::string> folder = context_.clientDir();
  return folder && classifySavedDataFile(*folder, path);
}

void UploadQueue::fileChanged(std::string path) {
  if (!queueable(path)) return;
  // Each change restarts the wait: changes at 0 s and 3 s queue the path once, at 8 s.
  if (auto pending = settle_.find(path); pending != settle_.end()) loop_.cancelTimer(pending->second);
  settle_[path] = loop_.startTimer(kSettleMs, [this, path] {
    // Erased before enqueue, so a change arriving during it starts a fresh timer; detach lets the
    // callback return at once.
    settle_.erase(path);
    enqueue(path).detach();
  });
}

Task<void> UploadQueue::enqueue(std::string path) {
  // Checked again because the folder or the pause may have changed since the change was seen.
  if (!queueable(path)) co_return;
  if (UploadItem* item = itemFor(path)) {
    // An existing item keeps its place but becomes due now unless it is already due earlier, and
    // its backoff restarts: nextAt now+60000 becomes now.
    item->nextAt = std::min(item->nextAt, now());
    item->attempts = 0;
  } else {
    record_.queue.push_back({path, 0, now()});
  }
  co_await save();
  kick();
}

void UploadQueue::kick() {
  if (disposed_) return;
  if (running_) {
    // A flag, not a count, so any number of kicks during a run give one more run.
    again_ = true;
    return;
  }
  running_ = true;
  run().detach();
}

Task<void> UploadQueue::run() {
  co_await process();
  // Cleared before kick so the follow-up run can start.
  running_ = false;
  if (again_) {
    again_ = false;
    kick();
  }
}

Task<void> UploadQueue::process() {
  // Cancelled because this pass ends by scheduling a new wake.
  cancelWake();
  publish(true);
  bool handled = false;
  try {
    while (sending()) {
      const std::int64_t at = now();
      // Takes the first due item in queue order and rescans on each turn, since handle may drop or
      // postpone items and time passes.
      auto due = std::find_if(record_.queue.begin(), record_.queue.end(),
                              [at](const UploadItem& item) { return item.nextAt <= at; });
      if (due == record_.queue.end()) break;
      // Copied because handle may erase the item and invalidate the iterator.
      std::string path = due->path;
      handled = true;
      Outcome outcome = co_await handle(std::move(path));
      if (outcome == Outcome::Stop) break;
    }
  } catch (...) {
    // Only the settings store fails inside a handling; the items stay as saved
    // and the wake tries again later.
    reportUnhandledFailure(std::current_exception());
  }
  publish(false);
  // Called only when at least one item was handled.
  if (handled && context_.workEnded) context_.workEnded();
  // Still runs after a caught failure, so the remaining items are retried.
  scheduleWake();
}

void UploadQueue::scheduleWake() {
  // While the gate is closed or Tester is off, no wake is armed; a later kick or enqueue restarts
  // the work.
  if (disposed_ || !sending() || record_.queue.empty()) return;
  std::int64_t earliest = record_.queue.front().nextAt;
  for (const UploadItem& item : record_.queue) earliest = std::min(earliest, item.nextAt);
  cancelWake();
  // Clamped at zero: an item due 200 ms ago fires the timer at once.
  wake_ = loop_.startTimer(std::max<std::int64_t>(0, earliest - now()), [this] {
    // Reset before the kick so that process's cancelWake does not cancel a timer that has already
    // fired.
    wake_.reset();
    kick();
  });
}

void UploadQueue::cancelWake() {
  if (wake_) loop_.cancelTimer(*wake_);
  wake_.reset();
}

bool UploadQueue::sending() const { return !disposed_ && gate_.canUpload() && !context_.paused(); }

bool UploadQueue::quiet() const {
  if (running_ || !settle_.empty()) return false;
  if (!sending()) return true;
  const std::int64_t at = now();
  return std::none_of(record_.queue.begin(), record_.queue.end(),
                      [at](const UploadItem& item) { return item.nextAt <= at; });
}

void UploadQueue::dispose() {
  disposed_ = true;
  for (const auto& [path, timer] : settle_) loop_.cancelTimer(timer);
  settle_.clear();
  cancelWake();
}

UploadItem* UploadQueue::itemFor(const std::string& path) {
  auto found = std::find_if(record_.queue.begin(), record_.queue.end(),
                            [&path](const UploadItem& item) { return item.path == path; });
  return found == record_.queue.end() ? nullptr : &*found;
}

Task<void> UploadQueue::save() {
  // Once disposed, the record in the store belongs to whoever comes next: what
  // still ends here (the file in hand, a late enqueue) is not written over it.
  if (!disposed_) {
    nlohmann::json stored = uploadRecordJson(record_);
    co_await store_.set(kRecordKey, std::move(stored));
  }
  publish();
}

void UploadQueue::publish(std::optional<bool> busy) {
  UploadStatus next;
  next.queued = static_cast<std::int64_t>(record_.queue.size());
  // Without an argument the previous busy value is kept, so a save during a run still shows busy.
  next.busy = busy.value_or(status_.value().busy);
  next.count = record_.count;
  next.lastUploadAt = record_.lastUploadAt;
  next.recent = record_.recent;
  // Problems come out in the order they were first entered, not-played entries in path order.
  for (const auto& [path, entry] : problems_) next.problems.push_back(entry);
  for (const auto& [path, entry] : record_.notPlayed) next.notPlayed.push_back(entry);
  status_.set(std::move(next));
}

Task<void> UploadQueue::drop(const std::string& path) {
  std::erase_if(record_.queue, [&path](const UploadItem& item) { return item.path == path; });
  co_await save();
}

Task<void> UploadQueue::postpone(const std::string& path, std::int64_t nextAt) {
  // A path with no item still leads to a save and a publish.
  if (UploadItem* item = itemFor(path)) item->nextAt = nextAt;
  co_await save();
}

void UploadQueue::problem(const std::string& path, std::string message, bool retrying,
                          const std::optional<ProbedCharacter>& character) {
  std::optional<OwnerRecord> owner = ownerOf(path, context_.clientDir(), character);
  UploadProblem entry{owner.value_or(OwnerRecord{std::nullopt, kNoOwnerLabel, std::nullopt}),
                      std::move(message), isoTime(now()), retrying};
  // One entry per path: a repeat replaces the message, time and retry flag but keeps its position.
  auto found = std::find_if(problems_.begin(), problems_.end(),
                            [&path](const auto& held) { return held.first == path; });
  if (found != problems_.end()) {
    found->second = std::move(entry);
  } else {
    problems_.emplace_back(path, std::move(entry));
  }
}

}  // namespace quillmark
