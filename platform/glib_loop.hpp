// GlibLoop: the Loop on a GLib main context, the one GTK, the web view and the
// tray run on. Callbacks run while the context's owner thread iterates it (the
// application's main loop); post() may be called from any thread and is how
// worker threads hand their results back. Timers run on GLib's monotonic clock.
// One source runs the loop's turns: the callbacks posted so far, then the
// timers due, as the rules in ui/async/loop.hpp say. What a turn posts waits for
// the next, so the context's other sources of its priority (GTK's events) run
// in between.
// The loop must outlive every thread that may still post to it.
#pragma once

#include "platform/mutex.hpp"
#include "ui/async/loop.hpp"
#include "ui/async/timer_queue.hpp"

#include <glib.h>

#include <deque>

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

  // Drops every posted callback and timer unrun, and what dropping them
  // posts or starts in turn, as the destructor does.
  void dropAllPending();

 private:
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer) noexcept;
  void runTurn();
  void arm();
  bool hasPosted();
  bool dropPending();

  GMainContext* context_;
  GSource* source_;  // ready while posted work waits or once a timer falls due

  Mutex mutex_;
  std::deque<Callback> posted_ GUARDED_BY(mutex_);

  TimerQueue timers_;  // in monotonic microseconds
};

}  // namespace quillmark
