// Loop: the one event loop the interface runs on. Everything under ui/ runs on
// the loop's thread; host services that block work on their own threads and hand
// results back with post(), the only member that may be called from any thread.
// Production runs it on the GLib main loop; tests use a virtual-time loop.
//
// Every Loop runs its work by the same rules, and one contract suite checks
// each implementation against them:
// - Posted callbacks run in the order they were posted; timers in order of
//   their due time, ties in the order they were scheduled.
// - Posted callbacks come first: a due timer runs only while no posted callback
//   waits, so what a callback posts (the coroutines it resumes) runs before the
//   next timer. Posted work has already arrived, a result or a continuation, as
//   a promise's continuations run before the next timer; a timer is most often a
//   deadline for such work and must not cut in front of it because the loop was
//   busy. Work that keeps posting itself therefore holds the timers back.
// - A callback that throws does not stop the loop: its failure goes to
//   reportUnhandledFailure() and the loop goes on; a repeating timer keeps its
//   schedule.
// - The loop's thread is the one that made it. Every member but post(), and the
//   loop's destruction, belong to that thread; debug builds stop the process
//   with "quillmark: loop-thread-only call made on another thread" otherwise.
//
// Destroying a loop drops its pending callbacks and timers without running them.
// A coroutine suspended on one of them is destroyed with it (ui/async/task.hpp),
// so implementations drop their work while they are still current, before they
// call releaseCurrent().
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <thread>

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
  // `repeat`). A negative delay counts as 0. A repeating timer needs a positive
  // delay: without one, std::invalid_argument "a repeating timer needs a
  // positive delay". Timers measure elapsed time, not the wall clock.
  virtual TimerId startTimer(std::int64_t delayMs, Callback callback, bool repeat = false) = 0;

  // Cancels a timer; unknown or finished ids are ignored.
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

  // Implementations call this first in every member but post().
  void assertLoopThread() const;

  // Runs one callback by the rule above: its failure is reported, not thrown.
  static void runCallback(const Callback& callback) noexcept;

 private:
  friend void setUnhandledFailureHandler(std::function<void(std::exception_ptr)> handler);
  friend void reportUnhandledFailure(std::exception_ptr failure) noexcept;

  Loop* previous_ = nullptr;  // the next older loop on this thread that still exists
  std::thread::id thread_;
  std::function<void(std::exception_ptr)> unhandledFailureHandler_;
};

// The loop-wide handler for failures that nothing else will see: a task's
// failure that no handle awaited (ui/async/task.hpp), a cancel callback's
// failure, a loop callback's failure. It belongs to the current loop; each loop
// starts with the default, which writes "Quillmark: unhandled failure: " and the
// failure's text to standard error (the console log). An empty handler restores
// the default. The handler must not throw. Loop thread only.
void setUnhandledFailureHandler(std::function<void(std::exception_ptr)> handler);

// Hands `failure` to the current loop's handler, or to the default when this
// thread has no loop.
void reportUnhandledFailure(std::exception_ptr failure) noexcept;

}  // namespace quillmark
