// VirtualLoop: a Loop for tests, on virtual time. Nothing runs by itself: the
// test runs what is ready, or moves time forward, and timers fire in due order,
// each at its own due time, with the posted work in between. Hours of timers
// take microseconds and no test waits.
//
// It keeps the rules of every Loop (ui/async/loop.hpp): posted work first, a
// throwing callback reported to the unhandled-failure handler.
//
// Two clocks: elapsed time for timers, starting at 0, and a wall clock for
// nowMs(), starting at kStartWallClockMs. Moving time moves both; the wall clock
// can also jump alone, as when a computer wakes from sleep.
//
// It makes itself the current loop when constructed. Destroying it drops what is
// pending, unrun. Declare what its callbacks and the unhandled-failure handler
// capture before the loop, so that it outlives them. post() is thread-safe;
// everything else is for the test's thread.
#pragma once

#include "ui/async/loop.hpp"
#include "ui/async/timer_queue.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace quillmark::testing {

class VirtualLoop final : public Loop {
 public:
  static constexpr std::int64_t kStartWallClockMs = 1767225600000;  // 2026-01-01T00:00:00Z
  static constexpr std::int64_t kDayMs = 24 * 60 * 60 * 1000;

  VirtualLoop();
  ~VirtualLoop() override;

  void post(Callback callback) override;
  TimerId startTimer(std::int64_t delayMs, Callback callback, bool repeat = false) override;
  void cancelTimer(TimerId id) override;
  std::int64_t nowMs() const override;

  std::int64_t monotonicMs() const { return monotonicMs_; }
  std::size_t pendingTimers() const { return timers_.size(); }

  // Sets the wall clock, or moves it by `ms`, without firing any timer.
  void setWallClock(std::int64_t epochMs) { wallClockMs_ = epochMs; }
  void jumpWallClock(std::int64_t ms) { wallClockMs_ += ms; }

  // Runs posted callbacks and the timers due now until none are left.
  void runReady();

  // Moves time forward by `ms`, firing the timers due on the way.
  void advance(std::int64_t ms);

  // Moves time from timer to timer until `done()` holds after the work that is
  // ready, or until `maxMs` have passed (time then stands at that limit). Gives
  // whether `done()` held.
  template <typename Done>
  bool runUntil(Done done, std::int64_t maxMs = kDayMs) {
    const std::int64_t deadline = monotonicMs_ + maxMs;
    runReady();
    while (!done()) {
      std::optional<std::int64_t> next = timers_.nextDue();
      if (!next) return false;
      std::int64_t due = *next;
      if (due > deadline) {
        moveTo(deadline);
        runReady();
        return done();
      }
      moveTo(due);
      runReady();
    }
    return true;
  }

  // runUntil() no timer is left. Gives false when the limit came first.
  bool runUntilIdle(std::int64_t maxMs = kDayMs) {
    return runUntil([this] { return timers_.size() == 0; }, maxMs);
  }

 private:
  Callback takePosted();
  void moveTo(std::int64_t monotonicMs);
  bool dropPending();

  std::mutex postedMutex_;
  std::deque<Callback> posted_;  // guarded by postedMutex_
  TimerQueue timers_;
  std::int64_t monotonicMs_ = 0;
  std::int64_t wallClockMs_ = kStartWallClockMs;
};

}  // namespace quillmark::testing
