// Loop: the one event loop the interface runs on. Everything under ui/ runs on
// the loop's thread; host services that block work on their own threads and hand
// results back with post(), the only member that may be called from any thread.
// Production runs it on the GLib main loop; tests use a virtual-time loop.
//
// Destroying a loop drops its pending callbacks and timers without running them.
// A coroutine suspended on one of them is destroyed with it (ui/async/task.hpp),
// so implementations drop their work while they are still current, before they
// call releaseCurrent().
#pragma once

#include <cstdint>
#include <exception>
#include <functional>

namespace quillmark {

class Loop {
 public:
  using Callback = std::function<void()>;
  using TimerId = std::uint64_t;

  Loop() = default;
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;
  virtual ~Loop() = default;

  // Runs `callback` on the loop thread soon, after callbacks posted before it.
  // Thread-safe.
  virtual void post(Callback callback) = 0;

  // Runs `callback` after `delayMs` (and every `delayMs` after that when
  // `repeat`, which needs a positive delay). A negative delay counts as 0.
  // Timers measure elapsed time, not the wall clock. Loop thread only.
  virtual TimerId startTimer(std::int64_t delayMs, Callback callback, bool repeat = false) = 0;

  // Cancels a timer; unknown or finished ids are ignored. Loop thread only.
  virtual void cancelTimer(TimerId id) = 0;

  // The wall clock, in milliseconds since the Unix epoch. It may jump (a
  // computer waking from sleep) while timers do not.
  virtual std::int64_t nowMs() const = 0;

  // The loop that runs on the calling thread. Coroutines resume through it.
  // It is the most recently constructed loop on this thread that still exists.
  static Loop& current();

 protected:
  // Implementations call these from their constructor and destructor.
  void makeCurrent();
  void releaseCurrent();

 private:
  friend void setUnhandledFailureHandler(std::function<void(std::exception_ptr)> handler);
  friend void reportUnhandledFailure(std::exception_ptr failure) noexcept;

  Loop* previous_ = nullptr;
  std::function<void(std::exception_ptr)> unhandledFailureHandler_;
};

// The loop-wide handler for failures that nothing else will see: a task's
// failure that no handle awaited (ui/async/task.hpp), a cancel callback's failure.
// It belongs to the current loop; each loop starts with the default, which writes
// "Quillmark: unhandled failure: " and the failure's text to standard error (the
// console log). An empty handler restores the default. The handler must not
// throw. Loop thread only.
void setUnhandledFailureHandler(std::function<void(std::exception_ptr)> handler);

// Hands `failure` to the current loop's handler, or to the default when this
// thread has no loop.
void reportUnhandledFailure(std::exception_ptr failure) noexcept;

}  // namespace quillmark
