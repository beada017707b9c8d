#include "ui/async/sleep.hpp"

#include "ui/async/loop.hpp"

#include <memory>

namespace quillmark {

namespace {

// The timer's callback is the sleep's only owner, so a loop that drops the
// timer drops the sleep, and with it the coroutines waiting on it. The cancel
// callback only looks the sleep up.
struct PendingSleep {
  explicit PendingSleep(Loop& owner) : loop(owner) {}
  Loop& loop;
  Loop::TimerId timer = 0;
  Deferred<void> done;
  CancelRegistration onCancel;
};

}  // namespace

Task<void> sleep(std::int64_t ms, CancelToken token) {
  if (token.cancelled()) return failedTask(std::make_exception_ptr(CancelledError()));
  Loop& loop = Loop::current();
  auto pending = std::make_shared<PendingSleep>(loop);
  Task<void> task = pending->done.task();
  pending->timer = loop.startTimer(ms, [pending] {
    pending->onCancel = {};
    pending->done.resolve();
  });
  pending->onCancel = token.onCancel([weak = std::weak_ptr<PendingSleep>(pending)] {
    if (std::shared_ptr<PendingSleep> sleeping = weak.lock()) {
      sleeping->loop.cancelTimer(sleeping->timer);
      sleeping->done.reject(std::make_exception_ptr(CancelledError()));
    }
  });
  return task;
}

}  // namespace quillmark
