#include "preview/page_loop.hpp"

#include <utility>

namespace quillmark {

PageLoop::PageLoop(Loop& program) : program_(program), posted_(std::make_shared<Posted>()) {
  // Takes the making thread as its own without staying current.
  makeCurrent();
  releaseCurrent();
  MutexLock lock(posted_->mutex);
  posted_->loop = this;
}

PageLoop::~PageLoop() {
  assertLoopThread();
  // Dropped while current: what a dropped callback destroys (a suspended
  // coroutine) may post or start a timer again, and that goes too.
  Enter in(*this);
  while (dropPending()) {
  }
  MutexLock lock(posted_->mutex);
  posted_->loop = nullptr;
}

PageLoop::Enter::Enter(PageLoop& loop) : loop_(loop), entered_(&Loop::current() != &loop) {
  if (entered_) loop_.makeCurrent();
}

PageLoop::Enter::~Enter() {
  if (entered_) loop_.releaseCurrent();
}

void PageLoop::post(Callback callback) {
  bool first = false;
  {
    MutexLock lock(posted_->mutex);
    first = posted_->callbacks.empty();
    posted_->callbacks.push_back(std::move(callback));
  }
  // One run on the program's loop takes everything posted until it runs.
  if (!first) return;
  program_.post([posted = posted_] {
    PageLoop* loop = nullptr;
    {
      MutexLock lock(posted->mutex);
      loop = posted->loop;
    }
    if (loop != nullptr) loop->runPosted();
  });
}

void PageLoop::runPosted() {
  std::deque<Callback> batch;
  {
    MutexLock lock(posted_->mutex);
    batch.swap(posted_->callbacks);
  }
  Enter in(*this);
  for (const Callback& callback : batch) runCallback(callback);
}

Loop::TimerId PageLoop::startTimer(std::int64_t delayMs, Callback callback, bool repeat) {
  assertLoopThread();
  auto started = std::make_shared<TimerId>(0);
  TimerId id = program_.startTimer(
      delayMs,
      [this, started, repeat, callback = std::move(callback)] {
        if (!repeat) timers_.erase(*started);
        Enter in(*this);
        runCallback(callback);
      },
      repeat);
  *started = id;
  timers_.insert(id);
  return id;
}

void PageLoop::cancelTimer(TimerId id) {
  assertLoopThread();
  if (timers_.erase(id) > 0) program_.cancelTimer(id);
}

std::int64_t PageLoop::nowMs() const { return program_.nowMs(); }

bool PageLoop::dropPending() {
  std::deque<Callback> callbacks;
  {
    MutexLock lock(posted_->mutex);
    callbacks.swap(posted_->callbacks);
  }
  std::unordered_set<TimerId> timers = std::exchange(timers_, {});
  for (TimerId id : timers) program_.cancelTimer(id);
  // The callbacks are destroyed here, outside the lock a post from their
  // destructors takes.
  return !callbacks.empty() || !timers.empty();
}

}  // namespace quillmark
