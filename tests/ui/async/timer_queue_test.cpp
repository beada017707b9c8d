#include "ui/async/timer_queue.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace quillmark {
namespace {

// The times at which a repeating timer every 10 runs when it is taken at each
// of `takenAt`.
std::vector<std::int64_t> runsOfATimerEvery10(const std::vector<std::int64_t>& takenAt) {
  TimerQueue timers;
  std::vector<std::int64_t> ran;
  std::int64_t now = 0;
  timers.start(0, 10, [&] { ran.push_back(now); }, true);
  for (std::int64_t at : takenAt) {
    now = at;
    while (Loop::Callback due = timers.takeDue(now)) due();
  }
  return ran;
}

TEST(TimerQueue, ARepeatingTimerKeepsItsRhythmAndRunsNoBurstAfterFallingBehind) {
  // On time: every 10 from its start, however late each run was taken.
  EXPECT_EQ(runsOfATimerEvery10({10, 23, 30}), (std::vector<std::int64_t>{10, 23, 30}));
  // Taken 35 late: one run, and the next 10 after that rather than four at once.
  EXPECT_EQ(runsOfATimerEvery10({45, 50, 55}), (std::vector<std::int64_t>{45, 55}));
}

TEST(TimerQueue, ATimerBeyondTheEndOfTimeWaitsForeverInsteadOfWrappingRound) {
  constexpr std::int64_t kEnd = std::numeric_limits<std::int64_t>::max();
  TimerQueue timers;
  bool ran = false;
  timers.start(1000, kEnd, [&] { ran = true; }, false);
  timers.start(kEnd - 5, 10, [&] { ran = true; }, true);
  EXPECT_EQ(timers.nextDue(), kEnd);
  EXPECT_FALSE(timers.takeDue(kEnd - 1));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quillmark
