#include "platform/glib_loop.hpp"

#include <algorithm>
#include <optional>

namespace quillmark {

namespace {

// A GSource that carries its loop, so the dispatch function can find it.
struct LoopSource {
  GSource source;
  GlibLoop* loop;
};

}  // namespace

GlibLoop::GlibLoop(GMainContext* context)
    : context_(context != nullptr ? g_main_context_ref(context)
                                  : g_main_context_ref_thread_default()) {
  static GSourceFuncs funcs = {nullptr, nullptr, &GlibLoop::dispatch, nullptr, nullptr, nullptr};
  source_ = g_source_new(&funcs, sizeof(LoopSource));
  reinterpret_cast<LoopSource*>(source_)->loop = this;
  g_source_set_ready_time(source_, -1);
  g_source_attach(source_, context_);
  makeCurrent();
}

GlibLoop::~GlibLoop() {
  assertLoopThread();
  // Drops what is pending while still current: what a dropped callback
  // destroys (a suspended coroutine) may reach the loop.
  dropAllPending();
  g_source_destroy(source_);
  g_source_unref(source_);
  releaseCurrent();
  g_main_context_unref(context_);
}

void GlibLoop::dropAllPending() {
  assertLoopThread();
  // A dropped callback may post or start a timer again.
  while (dropPending()) {
  }
}

bool GlibLoop::dropPending() {
  std::deque<Callback> posted;
  {
    MutexLock lock(mutex_);
    posted.swap(posted_);
  }
  // Destroyed outside the lock, which a post from a destructor takes.
  bool hadTimers = timers_.clear();
  return hadTimers || !posted.empty();
}

void GlibLoop::post(Callback callback) {
  bool wasEmpty = false;
  {
    MutexLock lock(mutex_);
    wasEmpty = posted_.empty();
    posted_.push_back(std::move(callback));
  }
  // Only the first post wakes the context; arm() sees the ones that follow.
  if (wasEmpty) g_source_set_ready_time(source_, 0);
}

Loop::TimerId GlibLoop::startTimer(std::int64_t delayMs, Callback callback, bool repeat) {
  assertLoopThread();
  std::int64_t delayUs = std::clamp<std::int64_t>(delayMs, 0, G_MAXINT64 / 2000) * 1000;
  TimerId id = timers_.start(g_get_monotonic_time(), delayUs, std::move(callback), repeat);
  arm();
  return id;
}

void GlibLoop::cancelTimer(TimerId id) {
  assertLoopThread();
  timers_.cancel(id);
  arm();
}

std::int64_t GlibLoop::nowMs() const {
  assertLoopThread();
  return g_get_real_time() / 1000;
}

gboolean GlibLoop::dispatch(GSource* source, GSourceFunc, gpointer) noexcept {
  reinterpret_cast<LoopSource*>(source)->loop->runTurn();
  return G_SOURCE_CONTINUE;
}

void GlibLoop::runTurn() {
  gint64 now = g_get_monotonic_time();
  std::deque<Callback> batch;
  {
    MutexLock lock(mutex_);
    batch.swap(posted_);
  }
  while (!batch.empty()) {
    Callback callback = std::move(batch.front());
    batch.pop_front();
    runCallback(callback);
  }
  // Timers that fall due from here on (a zero delay started by a callback)
  // wait for the next turn too.
  while (!hasPosted()) {
    Callback due = timers_.takeDue(now);
    if (!due) break;
    runCallback(due);
  }
  arm();
}

void GlibLoop::arm() {
  std::optional<std::int64_t> due = timers_.nextDue();
  g_source_set_ready_time(source_, due ? *due : -1);
  // Looked at after the timers: a post that lands from here on finds the
  // queue empty and wakes the source itself.
  if (hasPosted()) g_source_set_ready_time(source_, 0);
}

bool GlibLoop::hasPosted() {
  MutexLock lock(mutex_);
  return !posted_.empty();
}

}  // namespace quillmark
