// CheckScheduler: when the addon check and the app check run. Both at start,
// then every 15 minutes give or take up to 3 at random, both again on a wake
// (the network or the computer coming back), and one kind shortly after a
// nudge (the service announcing a release). A 60 s heartbeat that finds more
// than 3 minutes since the last beat counts as a wake: a suspended computer
// runs no timers, and the wall clock shows the gap.
//
// The scheduler does not track running checks; a check asked again while it
// runs joins itself. Failures of the checks are dropped: each check reports
// its own trouble. Loop thread only; the checks must outlive the scheduler's
// timers, which stop() and the destructor cancel.
#pragma once

#include "ui/async/loop.hpp"
#include "ui/async/task.hpp"
#include "ui/text/uniform_random.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace quillmark {

enum class CheckKind { Addon, App };

struct Checks {
  std::function<Task<void>()> addon;
  std::function<Task<void>()> app;
};

class CheckScheduler {
 public:
  static constexpr std::int64_t kPeriodMs = 900'000;
  static constexpr std::int64_t kSpreadMs = 180'000;
  static constexpr std::int64_t kHeartbeatMs = 60'000;
  static constexpr std::int64_t kSleepGapMs = 180'000;
  static constexpr std::int64_t kNudgeSpanMs = 10'000;

  using Clock = std::function<std::int64_t()>;

  // `now` is the wall clock in milliseconds, by default the current loop's.
  explicit CheckScheduler(Checks checks, Clock now = {}, UniformRandom random = uniformRandom());
  CheckScheduler(const CheckScheduler&) = delete;
  CheckScheduler& operator=(const CheckScheduler&) = delete;
  ~CheckScheduler() { stop(); }

  // Runs both checks and starts the heartbeat and the periodic timer, afresh
  // when it had started before.
  void start();
  // Cancels every timer, pending nudges included.
  void stop();
  // Runs both checks now and draws the periodic time anew; nothing unless started.
  void wake();
  // Runs the check of `kind` after 0 to 9,999 ms; nothing unless started, and
  // nothing more while a nudge of that kind is pending.
  void nudge(CheckKind kind);

  // The periodic delay for a draw `r` in [0, 1): 900,000 + (2r - 1) x 180,000,
  // to the nearest millisecond, halves upwards.
  static std::int64_t periodicDelay(double r);
  // The nudge delay for a draw `r` in [0, 1): r x 10,000 with the fraction dropped.
  static std::int64_t nudgeDelay(double r);

 private:
  void checkBoth();
  void run(CheckKind kind);
  void schedule();
  void beat();
  void cancel(std::optional<Loop::TimerId>& timer);

  Checks checks_;
  Clock now_;
  UniformRandom random_;
  Loop* loop_ = nullptr;  // the loop the timers run on, while started
  bool started_ = false;
  std::optional<Loop::TimerId> next_;
  std::optional<Loop::TimerId> heartbeat_;
  std::int64_t lastBeat_ = 0;
  std::map<CheckKind, Loop::TimerId> nudges_;
};

}  // namespace quillmark
