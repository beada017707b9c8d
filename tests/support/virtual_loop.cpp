/*
 * Runs the loop by hand: post() queues callbacks under a mutex from any thread, timers sit in a
 * TimerQueue keyed on elapsed time, and runReady() empties the posted queue before each due timer.
 * advance() steps elapsed time to each timer's due time in turn, so a timer sees the clocks at its
 * own moment, and moveTo() carries the wall clock along by the same amount.
 */
#include "tests/support/virtual_loop.hpp"

#include <algorithm>

namespace quillmark::testing {

VirtualLoop::VirtualLoop() { makeCurrent(); }

VirtualLoop::~VirtualLoop() {
  assertLoopThread();
  // While still current: what a dropped callback destroys may reach the loop.
  while (dropPending()) {
  }
  releaseCurrent();
}

bool VirtualLoop::dropPending() {
  std::deque<Callback> posted;
  {
    std::lock_guard lock(postedMutex_);
    // Swapped out under the lock, so the callbacks are destroyed after the lock is released and
    // may post again without waiting on the mutex.
    posted.swap(posted_);
  }
  bool hadTimers = timers_.clear();
  return hadTimers || !posted.empty();
}

void VirtualLoop::post(Callback callback) {
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(callback));
}

Loop::TimerId VirtualLoop::startTimer(std::int64_t delayMs, Callback callback, bool repeat) {
  assertLoopThread();
  return timers_.start(monotonicMs_, delayMs, std::move(callback), repeat);
}

void VirtualLoop::cancelTimer(TimerId id) {
  assertLoopThread();
  timers_.cancel(id);
}

std::int64_t VirtualLoop::nowMs() const {
  assertLoopThread();
  return wallClockMs_;
}

void VirtualLoop::runReady() {
  // Posted work first: a timer runs only when none waits.
  for (;;) {
    Callback next = takePosted();
    if (!next) next = timers_.takeDue(monotonicMs_);
    if (!next) return;
    runCallback(next);
  }
}

void VirtualLoop::advance(std::int64_t ms) {
  // A negative step counts as zero: advance(-5) at 100 sets the target to 100 and only runs what
  // is ready.
  const std::int64_t target = monotonicMs_ + std::max<std::int64_t>(ms, 0);
  runReady();
  for (std::optional<std::int64_t> due = timers_.nextDue(); due && *due <= target;
       due = timers_.nextDue()) {
    moveTo(*due);
    runReady();
  }
  moveTo(target);
  runReady();
}

Loop::Callback VirtualLoop::takePosted() {
  std::lock_guard lock(postedMutex_);
  if (posted_.empty()) return {};
  Callback callback = std::move(posted_.front());
  posted_.pop_front();
  return callback;
}

void VirtualLoop::moveTo(std::int64_t monotonicMs) {
  // Time only moves forward, so a due time already past leaves both clocks as they are.
  if (monotonicMs <= monotonicMs_) return;
  wallClockMs_ += monotonicMs - monotonicMs_;
  monotonicMs_ = monotonicMs;
}

}  // namespace quillmark::testing
