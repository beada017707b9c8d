// UploadQueue: the saved-data files waiting to be uploaded. It works through
// the due ones one at a time while uploads are allowed (the gate allows them and
// Tester is on), retries failed ones at their due time, remembers what it learnt
// about each file (the content last uploaded, content not to be sent again,
// files whose data names no game yet) and publishes an UploadStatus at every
// save and at the start and end of every run. Its record lives under the
// settings key "uploads", so play noted while offline is sent after a restart;
// the problem list is kept in memory only.
//
// handle() decides for one item whether and how its file is sent; it never
// fails, so an item is due again only at a later `nextAt`, through enqueue(),
// or after a stopped run once uploads are allowed again.
//
// At most one run exists; kicks during a run ask for exactly one more. One wake
// timer kicks at the earliest `nextAt`; each path has at most one settle timer.
// Loop thread only, on the loop current at construction; the ports must outlive
// the queue, and the queue its runs.
#pragma once

#include "ui/async/loop.hpp"
#include "ui/async/task.hpp"
#include "ui/async/value_cell.hpp"
#include "ui/ports/file_system_port.hpp"
#include "ui/ports/settings_store.hpp"
#include "ui/savedvars/probe.hpp"
#include "ui/savedvars/saved_data_files.hpp"
#include "ui/service/service_api.hpp"
#include "ui/upload/upload_gate.hpp"
#include "ui/upload/upload_record.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillmark {

inline constexpr std::uint64_t kLargestUploadBytes = 20'971'520;
inline constexpr std::int64_t kSettleMs = 5'000;
inline constexpr std::int64_t kRereadMs = 5'000;
inline constexpr std::int64_t kFirstBackoffMs = 5'000;
inline constexpr std::int64_t kLongestBackoffMs = 3'600'000;
inline constexpr std::int64_t kTooManyRequestsBackoffMs = 60'000;
inline constexpr int kGiveUpAttempts = 5;

// What the core tells the queue and what it lets the queue ask for.
struct UploadContext {
  std::function<std::optional<std::string>()> clientDir;
  std::function<bool()> paused;  // Tester is off
  std::function<std::optional<std::string>()> clientVersion;
  std::function<std::optional<std::string>()> addonVersion;
  std::function<Task<std::string>(std::int64_t writtenAt)> session;
  std::function<void(std::int64_t writtenAt)> gameWrote;
  std::function<void()> formatRefused;
  std::function<void()> testerOff;
  // A run that handled files has ended: what it read and built is freed.
  std::function<void()> workEnded;
};

class UploadQueue {
 public:
  enum class Outcome { Next, Stop };
  using Clock = std::function<std::int64_t()>;

  // Without a clock, the loop's wall clock.
  UploadQueue(FileSystemPort& fs, const ServiceApi& api, SettingsStore& store, UploadGate& gate,
              UploadContext context, Clock now = {});
  UploadQueue(const UploadQueue&) = delete;
  UploadQueue& operator=(const UploadQueue&) = delete;
  ~UploadQueue();

  // Reads the stored record (missing fields keep their defaults) and publishes.
  // Fails when the settings store does.
  Task<void> load();
  // Queues the path once it has been quiet for 5 s.
  void fileChanged(std::string path);
  // Queues the path now; completes once saved and a run was asked for.
  Task<void> enqueue(std::string path);
  void kick();
  // True unless a run or a settle timer is pending, or an item could be sent now.
  bool quiet() const;
  // Uploads are allowed: the gate allows them, Tester is on, and the queue has
  // not been disposed of.
  bool sending() const;
  // Stops every timer and every later run; a run in progress ends with the
  // file in hand. From then on the record is never written to the store again.
  void dispose();
  ValueCell<UploadStatus>& status() { return status_; }

  // The work on one item, by its path.
  Task<Outcome> handle(std::string path);
  // The owner of a saved-data file of `folder`, or none for any other path.
  static std::optional<OwnerRecord> ownerOf(std::string_view path,
                                            const std::optional<std::string>& folder,
                                            const std::optional<ProbedCharacter>& character);
  // The message of a file whose saved data names no game yet; it names the
  // owner's character when there is one.
  static std::string notPlayedMessage(const OwnerRecord& owner);

 private:
  // The upload answer, or "unchanged" (a duplicate without a request).
  struct Answer {
    bool duplicate = false;
    std::optional<bool> formatAccepted;
  };
  struct Delta {
    std::string body;
    std::string sha;
  };
  // None: send the whole file; a delta; or the service already holds the content.
  struct DeltaChoice {
    bool unchanged = false;
    std::optional<Delta> delta;
  };

  bool queueable(std::string_view path) const;
  UploadItem* itemFor(const std::string& path);
  Task<void> save();
  void publish(std::optional<bool> busy = std::nullopt);
  Task<void> drop(const std::string& path);
  Task<void> postpone(const std::string& path, std::int64_t nextAt);
  void problem(const std::string& path, std::string message, bool retrying,
               const std::optional<ProbedCharacter>& character);
  Task<Outcome> gone(const std::string& path);
  Task<Outcome> uploaded(const std::string& path, const std::string& sha, const OwnerRecord& owner,
                         const Answer& answer);
  Task<Outcome> failed(const std::string& path, const std::string& sha, std::exception_ptr error,
                       const std::optional<ProbedCharacter>& character);

  Task<Answer> send(UploadFields fields, std::string bytes, std::string fileName);
  Task<DeltaChoice> deltaOf(const UploadFields& fields, const std::string& bytes);

  Task<void> run();
  Task<void> process();
  void scheduleWake();
  void cancelWake();
  std::int64_t now() const { return now_(); }

  FileSystemPort& fs_;
  const ServiceApi& api_;
  SettingsStore& store_;
  UploadGate& gate_;
  UploadContext context_;
  Loop& loop_;
  Clock now_;

  UploadRecord record_;
  std::vector<std::pair<std::string, UploadProblem>> problems_;  // in order of first entry
  ValueCell<UploadStatus> status_;
  std::map<std::string, Loop::TimerId> settle_;
  std::optional<Loop::TimerId> wake_;
  bool running_ = false;
  bool again_ = false;
  bool disposed_ = false;
};

}  // namespace quillmark
