// The sleeps of the device sign-in. A sleep operation waits a number of
// milliseconds or fails once its signal fires; the timer sleep fails with the
// SignInError "cancelled". The WakeableSleeper lets an event end the sleep in
// progress, or the next one before it begins. Loop thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "ui/async/cancel.hpp"
#include "ui/async/task.hpp"

namespace quillmark {

using SignInSleep = std::function<Task<void>(std::int64_t ms, CancelToken signal)>;

// Waits `ms` on the loop's timers. Fails with SignInError "cancelled" at once
// when `signal` has fired already, else as soon as it fires, clearing its timer.
Task<void> signInTimerSleep(std::int64_t ms, CancelToken signal);

class WakeableSleeper {
 public:
  // Ends the sleep in progress now; with none in progress, the next sleep
  // returns at once.
  void fire();

  // Sleeps `ms` through `sleepFor`, or returns early on fire(). Fails with
  // the failure of `sleepFor` when `outer` fired. A pending fire() is used up
  // by every sleep, also one that ends otherwise.
  Task<void> sleep(SignInSleep sleepFor, std::int64_t ms, CancelToken outer);

 private:
  bool pending_ = false;
  std::optional<CancelSource> waker_;  // the sleep in progress
  bool woken_ = false;                 // fire() ended it
};

}  // namespace quillmark
