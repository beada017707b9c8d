/*
 * fire() ends a sign-in sleep early. While a sleep runs, fire() cancels that sleep's own cancel
 * source, which is built from the outer token; with no sleep running, fire() sets a flag that the
 * next sleep uses up.
 */
#include "ui/service/wakeable_sleeper.hpp"

#include <exception>

#include "ui/async/sleep.hpp"
#include "ui/service/sign_in_errors.hpp"

namespace quillmark {

Task<void> signInTimerSleep(std::int64_t ms, CancelToken signal) {
  try {
    Task<void> waiting = quillmark::sleep(ms, std::move(signal));
    co_await waiting;
  } catch (const CancelledError&) {
    throw signInCancelled();
  }
}

void WakeableSleeper::fire() {
  if (!waker_) {
    pending_ = true;
    return;
  }
  woken_ = true;
  waker_->cancel();
}

Task<void> WakeableSleeper::sleep(SignInSleep sleepFor, std::int64_t ms, CancelToken outer) {
  if (pending_) {
    pending_ = false;
    co_return;
  }
  const CancelSource inner(outer);
  waker_ = inner;
  woken_ = false;
  std::exception_ptr failure;
  try {
    Task<void> waiting = sleepFor(ms, inner.token());
    co_await waiting;
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure is dropped only when fire() caused it; if `outer` also fired, the wake counts for
  // nothing and the failure is rethrown.
  const bool woken = woken_ && !outer.cancelled();
  waker_.reset();
  woken_ = false;
  pending_ = false;
  if (failure && !woken) std::rethrow_exception(failure);
}

}  // namespace quillmark
