// RealtimeLoop: a Loop on the calling thread with real time, for executables
// that have no window (the development service, tools). run() blocks until
// quit() is called; post() may come from any thread.
#pragma once

#include "ui/core/loop.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace quillmark {

class RealtimeLoop final : public Loop {
 public:
  RealtimeLoop();
  ~RealtimeLoop() override;

  void post(Callback callback) override;
  TimerId startTimer(std::int64_t delayMs, Callback callback, bool repeat = false) override;
  void cancelTimer(TimerId id) override;
  std::int64_t nowMs() const override;

  // Runs callbacks and timers until quit(). Loop thread only.
  void run();
  // Makes run() return after the callback that is running. Thread-safe.
  void quit();

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    Clock::time_point due;
    std::int64_t intervalMs;
    bool repeat;
    Callback callback;
  };

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Callback> posted_;
  bool quitting_ = false;
  std::map<TimerId, Timer> timers_;  // loop thread only
  TimerId nextId_ = 1;
};

}  // namespace quillmark
