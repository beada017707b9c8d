/*
 * Tests sleep(), whose task is finished by a loop timer after the given number of milliseconds.
 * Given a cancel token, it fails with CancelledError and removes its timer when that token is
 * cancelled. VirtualLoop drives virtual time, so advance() moves the clock and fires due timers
 * without any real waiting.
 */
#include "ui/async/sleep.hpp"

#include "tests/support/frames_checked_test.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quillmark {
namespace {

using testing::runTask;
using testing::VirtualLoop;
using SleepTest = testing::FramesCheckedTest;

constexpr std::int64_t kMinuteMs = 60 * 1000;
constexpr std::int64_t kHourMs = 60 * kMinuteMs;

TEST_F(SleepTest, FinishesAtItsDueTimeAndNotBefore) {
  VirtualLoop loop;
  Task<void> nap = sleep(1000);
  // Due at exactly 1000: after 999 the nap still waits, and one more millisecond finishes it and
  // leaves no timer behind.
  loop.advance(999);
  EXPECT_FALSE(nap.done());
  loop.advance(1);
  EXPECT_TRUE(nap.done());
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(SleepTest, CancellingDuringTheSleepFailsItAtOnceAndStopsItsTimer) {
  VirtualLoop loop;
  CancelSource source;
  Task<void> nap = sleep(kHourMs, source.token());
  loop.advance(kMinuteMs);
  source.cancel();
  // Cancelling an hour-long sleep a minute in removes its timer at once.
  EXPECT_EQ(loop.pendingTimers(), 0u);
  EXPECT_THROW(runTask(loop, nap, 0), CancelledError);
  // The clock still reads one minute, so the failure came from the cancel and not from the hour
  // passing.
  EXPECT_EQ(loop.monotonicMs(), kMinuteMs);
}

TEST_F(SleepTest, AnAlreadyCancelledTokenFailsItWithoutATimer) {
  VirtualLoop loop;
  CancelSource source;
  source.cancel();
  // The token has already fired, so the task is finished at creation and no timer is ever started.
  Task<void> nap = sleep(kHourMs, source.token());
  EXPECT_TRUE(nap.done());
  EXPECT_EQ(loop.pendingTimers(), 0u);
  EXPECT_THROW(runTask(loop, nap, 0), CancelledError);
}

TEST_F(SleepTest, CancellingAfterItFinishedChangesNothing) {
  VirtualLoop loop;
  CancelSource source;
  Task<void> nap = sleep(10, source.token());
  loop.advance(10);
  // The sleep has already finished at 10, so the later cancel does not turn it into a failure.
  source.cancel();
  EXPECT_NO_THROW(runTask(loop, nap, 0));
}

// A check 15 minutes after the last, and after every fourth check a retry one
// minute later; until cancelled.
Task<void> checkEveryQuarterHour(CancelToken stop, std::vector<std::int64_t>& checkedAt,
                                 VirtualLoop& loop) {
  for (int checks = 1;; ++checks) {
    co_await sleep(15 * kMinuteMs, stop);
    checkedAt.push_back(loop.monotonicMs());
    // Every fourth check adds a one-minute retry, so each group of four checks plus its retry
    // spans 61 minutes.
    if (checks % 4 == 0) {
      co_await sleep(kMinuteMs, stop);
      checkedAt.push_back(loop.monotonicMs());
    }
  }
}

TEST_F(SleepTest, AChainOfTimersRunsHoursOfVirtualTimeWithoutWaiting) {
  VirtualLoop loop;
  CancelSource stop;
  std::vector<std::int64_t> checkedAt;
  Task<void> schedule = checkEveryQuarterHour(stop.token(), checkedAt, loop);
  const std::int64_t wallAtStart = loop.nowMs();

  EXPECT_FALSE(loop.runUntilIdle(10 * kHourMs));  // the schedule never runs out of timers
  EXPECT_EQ(loop.monotonicMs(), 10 * kHourMs);
  // The wall clock moves with the monotonic clock in virtual time, by the same ten hours.
  EXPECT_EQ(loop.nowMs() - wallAtStart, 10 * kHourMs);
  // Cycles of 61 minutes (checks at 15, 30, 45 and 60, the retry at 61): nine
  // of them, then checks at 564, 579 and 594 minutes.
  ASSERT_EQ(checkedAt.size(), 9 * 5 + 3u);
  EXPECT_EQ(checkedAt[3], 60 * kMinuteMs);
  EXPECT_EQ(checkedAt[4], 61 * kMinuteMs);
  // The next cycle's first check comes 15 minutes after the retry at 61, at 76.
  EXPECT_EQ(checkedAt[5], 76 * kMinuteMs);
  EXPECT_EQ(checkedAt.back(), 594 * kMinuteMs);

  stop.cancel();
  // Cancelling ends the endless schedule: the pending sleep fails with CancelledError, and its
  // timer is gone.
  EXPECT_THROW(runTask(loop, schedule, 0), CancelledError);
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

}  // namespace
}  // namespace quillmark
