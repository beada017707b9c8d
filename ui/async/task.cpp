#include "ui/async/task.hpp"

#include "ui/async/loop.hpp"

#include <deque>

namespace quillmark::detail {

namespace {

// Frames whose destruction is under way or waiting for its turn. Destroying a
// frame may abandon the task it was running, which destroys the frames waiting
// on that one; queueing them keeps a long chain of waiters off the stack.
thread_local std::deque<std::coroutine_handle<>> framesToDestroy;
thread_local bool destroyingFrames = false;

void destroyFrame(std::coroutine_handle<> frame) noexcept {
  framesToDestroy.push_back(frame);
  if (destroyingFrames) return;
  destroyingFrames = true;
  while (!framesToDestroy.empty()) {
    std::coroutine_handle<> next = framesToDestroy.front();
    framesToDestroy.pop_front();
    next.destroy();
  }
  destroyingFrames = false;
}

// A suspended frame held by a loop callback: running the callback resumes the
// frame; a callback dropped without running destroys it. Shared, because a
// Loop::Callback must be copyable; only one run resumes.
class HeldFrame {
 public:
  explicit HeldFrame(std::coroutine_handle<> frame) : frame_(frame) {}
  HeldFrame(const HeldFrame&) = delete;
  HeldFrame& operator=(const HeldFrame&) = delete;
  ~HeldFrame() {
    if (frame_) destroyFrame(frame_);
  }

  void resume() {
    if (std::coroutine_handle<> frame = std::exchange(frame_, nullptr)) frame.resume();
  }

 private:
  std::coroutine_handle<> frame_;
};

Loop::Callback resumeCallback(std::coroutine_handle<> frame) {
  return [held = std::make_shared<HeldFrame>(frame)] { held->resume(); };
}

}  // namespace

TaskStateBase::~TaskStateBase() {
  if (failure_ && !delivered_) reportUnhandledFailure(failure_);
}

void TaskStateBase::finish() {
  finished_ = true;
  if (waiting_.empty()) return;
  std::vector<std::coroutine_handle<>> waiting = std::exchange(waiting_, {});
  Loop& loop = Loop::current();
  for (std::coroutine_handle<> waiter : waiting) loop.post(resumeCallback(waiter));
}

void TaskStateBase::abandon() noexcept {
  abandoned_ = true;
  std::vector<std::coroutine_handle<>> waiting = std::exchange(waiting_, {});
  for (std::coroutine_handle<> waiter : waiting) destroyFrame(waiter);
}

void TaskStateBase::wait(std::coroutine_handle<> waiter) {
  if (abandoned_) {
    // Nothing will ever finish this task. Destroying the waiter here would pull
    // its frame from under its own suspension, so a callback that drops it
    // unresumed frees it soon.
    Loop::current().post([held = std::make_shared<HeldFrame>(waiter)] {});
    return;
  }
  waiting_.push_back(waiter);
}

void TaskStateBase::rethrowFailure() {
  delivered_ = true;
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace quillmark::detail

namespace quillmark {

AbandonedError::AbandonedError() : std::runtime_error("abandoned") {}

}  // namespace quillmark
