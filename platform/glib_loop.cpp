#include "platform/glib_loop.hpp"

#include <algorithm>

namespace quillmark {

namespace {

// A GSource that carries its loop, so the dispatch function can find it.
struct TimerSource {
  GSource source;
  GlibLoop* loop;
};

}  // namespace

GlibLoop::GlibLoop(GMainContext* context)
    : context_(context != nullptr ? g_main_context_ref(context)
                                  : g_main_context_ref_thread_default()) {
  static GSourceFuncs funcs = {nullptr, nullptr, &GlibLoop::runDueTimers, nullptr, nullptr, nullptr};
  timerSource_ = g_source_new(&funcs, sizeof(TimerSource));
  reinterpret_cast<TimerSource*>(timerSource_)->loop = this;
  g_source_set_ready_time(timerSource_, -1);
  g_source_attach(timerSource_, context_);
  makeCurrent();
}

GlibLoop::~GlibLoop() {
  // Drops what is pending while still current: what a dropped callback
  // destroys (a suspended coroutine) may reach the loop, and post or cancel
  // again. Destroyed outside the lock, which such a post takes.
  for (;;) {
    std::deque<Callback> posted;
    {
      std::lock_guard lock(mutex_);
      posted.swap(posted_);
    }
    std::map<TimerId, Timer> timers;
    timers.swap(timers_);
    dueOrder_.clear();
    if (posted.empty() && timers.empty()) break;
  }
  g_source_destroy(timerSource_);
  g_source_unref(timerSource_);
  {
    std::lock_guard lock(mutex_);
    if (postSource_ != nullptr) {
      g_source_destroy(postSource_);
      g_source_unref(postSource_);
      postSource_ = nullptr;
    }
  }
  releaseCurrent();
  g_main_context_unref(context_);
}

void GlibLoop::post(Callback callback) {
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(callback));
  if (postSource_ != nullptr) return;
  // One idle source drains the whole queue; attaching it wakes the context.
  postSource_ = g_idle_source_new();
  g_source_set_priority(postSource_, G_PRIORITY_DEFAULT);
  g_source_set_callback(postSource_, &GlibLoop::runPosted, this, nullptr);
  g_source_attach(postSource_, context_);
}

gboolean GlibLoop::runPosted(gpointer self) noexcept {
  auto* loop = static_cast<GlibLoop*>(self);
  std::deque<Callback> batch;
  {
    std::lock_guard lock(loop->mutex_);
    batch.swap(loop->posted_);
    g_source_unref(loop->postSource_);
    loop->postSource_ = nullptr;
  }
  // Callbacks posted while this batch runs go to a fresh source, so they run
  // after it, in a later iteration of the context.
  for (auto& callback : batch) callback();
  return G_SOURCE_REMOVE;
}

Loop::TimerId GlibLoop::startTimer(std::int64_t delayMs, Callback callback, bool repeat) {
  TimerId id = nextTimerId_++;
  gint64 intervalUs = std::clamp<std::int64_t>(delayMs, 0, G_MAXINT64 / 2000) * 1000;
  timers_.emplace(id, Timer{0, intervalUs, repeat, std::move(callback)});
  schedule(id, g_get_monotonic_time() + intervalUs);
  armTimerSource();
  return id;
}

void GlibLoop::cancelTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  dueOrder_.erase({it->second.dueUs, id});
  timers_.erase(it);
  armTimerSource();
}

std::int64_t GlibLoop::nowMs() const { return g_get_real_time() / 1000; }

void GlibLoop::schedule(TimerId id, gint64 dueUs) {
  timers_.at(id).dueUs = dueUs;
  dueOrder_.insert({dueUs, id});
}

void GlibLoop::armTimerSource() {
  g_source_set_ready_time(timerSource_, dueOrder_.empty() ? -1 : dueOrder_.begin()->first);
}

gboolean GlibLoop::runDueTimers(GSource* source, GSourceFunc, gpointer) noexcept {
  GlibLoop* loop = reinterpret_cast<TimerSource*>(source)->loop;
  // Timers that fall due while these run (a zero delay started by a callback)
  // wait for the next dispatch, so a callback cannot starve the context.
  gint64 now = g_get_monotonic_time();
  while (!loop->dueOrder_.empty() && loop->dueOrder_.begin()->first <= now) {
    TimerId id = loop->dueOrder_.begin()->second;
    loop->dueOrder_.erase(loop->dueOrder_.begin());
    Timer& timer = loop->timers_.at(id);
    Callback callback;
    if (timer.repeat) {
      // The next run keeps the rhythm, but a loop that fell behind does not
      // run a burst of catch-up calls.
      gint64 next = timer.dueUs + timer.intervalUs;
      loop->schedule(id, next > now ? next : now + std::max<gint64>(timer.intervalUs, 1));
      callback = timer.callback;  // a copy: the callback may cancel its own timer
    } else {
      callback = std::move(timer.callback);
      loop->timers_.erase(id);
    }
    callback();
  }
  loop->armTimerSource();
  return G_SOURCE_CONTINUE;
}

}  // namespace quillmark
