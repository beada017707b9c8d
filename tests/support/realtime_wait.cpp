/*
 * Drives the loop with a repeating one-millisecond timer that checks `done` and quits at success
 * or at the steady-clock deadline.
 */
#include "tests/support/realtime_wait.hpp"

namespace quillmark::testing {

bool runUntil(RealtimeLoop& loop, const std::function<bool()>& done,
              std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool met = done();
  // Already true means the loop is never run.
  if (met) return true;
  Loop::TimerId check = loop.startTimer(
      1,
      [&] {
        met = done();
        if (met || std::chrono::steady_clock::now() >= deadline) loop.quit();
      },
      true);
  loop.run();
  // Cancelled so the timer cannot fire in a later run of the same loop.
  loop.cancelTimer(check);
  return met;
}

}  // namespace quillmark::testing
