/*
 * Fires the addon and app checks from loop timers: both at start, on a periodic timer that re-arms
 * itself with a fresh random delay, and on a wake. A nudge runs one kind after a short random
 * delay. The heartbeat compares wall-clock times between beats to spot a sleep and then calls
 * wake. Checks are started detached with their failures dropped, so the scheduler never waits on
 * them.
 */
#include "ui/shell/check_scheduler.hpp"

#include <cmath>
#include <utility>

namespace quillmark {

namespace {

// Drops the check's failure: the check shows it in its own status.
Task<void> ignoringFailure(Task<void> check) {
  try {
    co_await check;
  } catch (...) {
  }
}

}  // namespace

CheckScheduler::CheckScheduler(Checks checks, Clock now, UniformRandom random)
    : checks_(std::move(checks)), now_(std::move(now)), random_(std::move(random)) {
  // Without a clock, the loop current at each call is asked.
  if (!now_) now_ = [] { return Loop::current().nowMs(); };
}

std::int64_t CheckScheduler::periodicDelay(double r) {
  // For example, r = 0.25 gives an offset of -90,000, so 810,000 ms. As r nears 1 the delay nears
  // 1,080,000.
  double offset = (2 * r - 1) * static_cast<double>(kSpreadMs);
  return kPeriodMs + static_cast<std::int64_t>(std::floor(offset + 0.5));
}

std::int64_t CheckScheduler::nudgeDelay(double r) {
  return static_cast<std::int64_t>(std::floor(r * static_cast<double>(kNudgeSpanMs)));
}

void CheckScheduler::start() {
  // Restarting cancels the earlier timers first, so two heartbeats or periodic timers never run
  // side by side.
  stop();
  loop_ = &Loop::current();
  started_ = true;
  lastBeat_ = now_();
  heartbeat_ = loop_->startTimer(kHeartbeatMs, [this] { beat(); }, true);
  checkBoth();
  schedule();
}

void CheckScheduler::stop() {
  started_ = false;
  cancel(next_);
  cancel(heartbeat_);
  for (auto& [kind, timer] : nudges_) loop_->cancelTimer(timer);
  nudges_.clear();
}

void CheckScheduler::wake() {
  if (!started_) return;
  checkBoth();
  schedule();
}

void CheckScheduler::nudge(CheckKind kind) {
  // A second nudge of the same kind while one waits is dropped, not rescheduled.
  if (!started_ || nudges_.contains(kind)) return;
  nudges_[kind] = loop_->startTimer(nudgeDelay(random_()), [this, kind] {
    nudges_.erase(kind);
    run(kind);
  });
}

void CheckScheduler::checkBoth() {
  run(CheckKind::Addon);
  run(CheckKind::App);
}

void CheckScheduler::run(CheckKind kind) {
  const std::function<Task<void>()>& check = kind == CheckKind::Addon ? checks_.addon : checks_.app;
  Task<void> running = readyTask();
  try {
    running = check();
  } catch (...) {
    return;  // a check that fails before it starts is ignored like any other
  }
  ignoringFailure(std::move(running)).detach();
}

void CheckScheduler::schedule() {
  cancel(next_);
  next_ = loop_->startTimer(periodicDelay(random_()), [this] {
    next_.reset();
    checkBoth();
    schedule();
  });
}

void CheckScheduler::beat() {
  std::int64_t t = now_();
  std::int64_t gap = t - lastBeat_;
  lastBeat_ = t;
  // For example, a beat 240,000 ms after the last is above 180,000, so both checks run and the
  // periodic delay is drawn again.
  if (gap > kSleepGapMs) wake();
}

void CheckScheduler::cancel(std::optional<Loop::TimerId>& timer) {
  if (timer) loop_->cancelTimer(*timer);
  timer.reset();
}

}  // namespace quillmark
