// GlibLoop: the Loop on a GLib main context, the one GTK, the web view and the
// tray run on. Callbacks run while the context's owner thread iterates it (the
// application's main loop); post() may be called from any thread and is how
// worker threads hand their results back. Timers run on GLib's monotonic clock
// in order of their due time (ties in start order), like every other Loop.
// The loop must outlive every thread that may still post to it.
#pragma once

#include "ui/async/loop.hpp"

#include <glib.h>

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace quillmark {

class GlibLoop final : public Loop {
 public:
  // Runs on `context`, or on the thread-default main context when null.
  explicit GlibLoop(GMainContext* context = nullptr);
  ~GlibLoop() override;

  void post(Callback callback) override;
  TimerId startTimer(std::int64_t delayMs, Callback callback, bool repeat = false) override;
  void cancelTimer(TimerId id) override;
  std::int64_t nowMs() const override;

 private:
  struct Timer {
    gint64 dueUs;  // monotonic
    gint64 intervalUs;
    bool repeat;
    Callback callback;
  };
  using DueKey = std::pair<gint64, TimerId>;

  static gboolean runPosted(gpointer self) noexcept;
  static gboolean runDueTimers(GSource* source, GSourceFunc, gpointer) noexcept;
  void schedule(TimerId id, gint64 dueUs);
  void armTimerSource();

  GMainContext* context_;

  std::mutex mutex_;
  std::deque<Callback> posted_;
  GSource* postSource_ = nullptr;  // attached while posted_ waits to run

  // Loop thread only: one source wakes the context at the earliest due time.
  GSource* timerSource_;
  std::map<TimerId, Timer> timers_;
  std::set<DueKey> dueOrder_;
  TimerId nextTimerId_ = 1;
};

}  // namespace quillmark
