// ReloadLimit: whether the window's page may be loaded again after its web
// process died. A page that died three times within a minute keeps dying: it
// is let go for good, and every later death is answered the same. A death
// after a quieter minute reloads. Times are passed in, so the rule runs the
// same on a real clock and in tests.
#pragma once

#include <chrono>
#include <deque>

namespace quillmark {

class ReloadLimit {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kDeaths = 3;
  static constexpr Clock::duration kWithin = std::chrono::minutes(1);

  // A death at `at` (never earlier than the one before); true when the page is
  // to load again.
  bool died(Clock::time_point at);
  // Whether the page was let go.
  bool gaveUp() const { return gaveUp_; }

 private:
  std::deque<Clock::time_point> recent_;  // the deaths of the last minute
  bool gaveUp_ = false;
};

}  // namespace quillmark
