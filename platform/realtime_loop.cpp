/*
 * A single-threaded event loop. post() queues callbacks under a mutex and wakes the condition
 * variable, while timers live in a map that only the loop thread touches. Each turn of run() finds
 * the earliest timer and sleeps until it is due or work is posted. It then runs one posted
 * callback, which takes priority over a due timer.
 */
#include "platform/realtime_loop.hpp"

namespace quillmark {

RealtimeLoop::RealtimeLoop() { makeCurrent(); }

RealtimeLoop::~RealtimeLoop() {
  // Drops what is pending while still current: what a dropped callback destroys
  // (a suspended coroutine) may reach the loop, and may post or cancel again.
  for (;;) {
    // Swapping under the lock and destroying at the end of each pass, outside it, lets a
    // destructor post again without deadlock; passes repeat until one finds nothing left.
    std::deque<Callback> posted;
    {
      std::lock_guard lock(mutex_);
      posted.swap(posted_);
    }
    std::map<TimerId, Timer> timers;
    timers.swap(timers_);
    if (posted.empty() && timers.empty()) break;
  }
  releaseCurrent();
}

void RealtimeLoop::post(Callback callback) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(callback));
  }
  wake_.notify_one();
}

Loop::TimerId RealtimeLoop::startTimer(std::int64_t delayMs, Callback callback, bool repeat) {
  TimerId id = nextId_++;
  timers_[id] = Timer{Clock::now() + std::chrono::milliseconds(delayMs), delayMs, repeat,
                      std::move(callback)};
  return id;
}

void RealtimeLoop::cancelTimer(TimerId id) { timers_.erase(id); }

std::int64_t RealtimeLoop::nowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void RealtimeLoop::run() {
  for (;;) {
    // The earliest due timer (ties by id, so by start order).
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (next == timers_.end() || it->second.due < next->second.due) next = it;
    }
    Callback work;
    {
      std::unique_lock lock(mutex_);
      auto ready = [&] { return quitting_ || !posted_.empty(); };
      if (next == timers_.end()) {
        wake_.wait(lock, ready);
      } else {
        wake_.wait_until(lock, next->second.due, ready);
      }
      if (quitting_) {
        quitting_ = false;
        return;
      }
      if (!posted_.empty()) {
        work = std::move(posted_.front());
        posted_.pop_front();
      }
    }
    if (work) {
      work();
      continue;
    }
    if (next != timers_.end() && next->second.due <= Clock::now()) {
      // The callback is copied, and the timer rescheduled or erased, before it runs, so the
      // callback may start or cancel timers freely. A repeating timer keeps its cadence from its
      // old due time, not from now.
      Callback callback = next->second.callback;
      if (next->second.repeat) {
        next->second.due += std::chrono::milliseconds(next->second.intervalMs);
      } else {
        timers_.erase(next);
      }
      callback();
    }
  }
}

void RealtimeLoop::quit() {
  {
    std::lock_guard lock(mutex_);
    quitting_ = true;
  }
  wake_.notify_one();
}

}  // namespace quillmark
