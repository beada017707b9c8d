/*
 * Tests VirtualLoop, the test loop whose posted work and timers run only when the test calls
 * runReady, advance or runUntilIdle. It keeps a virtual monotonic clock that timers follow, and a
 * separate wall clock that moves with advance but can also be jumped or set on its own. The tests
 * fix the order of posted work and timers, the times at which timers fire, how repeating timers
 * and limits behave, and how the two clocks diverge.
 */
#include "tests/support/virtual_loop.hpp"

#include "ui/text/iso_time.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace quillmark {
namespace {

using testing::VirtualLoop;

TEST(VirtualLoop, NothingRunsUntilTheTestRunsIt) {
  VirtualLoop loop;
  std::vector<std::string> ran;
  loop.post([&] { ran.push_back("posted"); });
  // Work posted from another thread is queued like any other. Joining first makes its place after
  // "posted" certain.
  std::thread worker([&] { loop.post([&] { ran.push_back("from a worker"); }); });
  worker.join();
  // A 0 ms timer is due at once, yet it runs after the posted work.
  loop.startTimer(0, [&] { ran.push_back("timer"); });
  EXPECT_TRUE(ran.empty());
  loop.runReady();
  EXPECT_EQ(ran, (std::vector<std::string>{"posted", "from a worker", "timer"}));
}

TEST(VirtualLoop, FiresTimersInDueOrderEachAtItsOwnTime) {
  VirtualLoop loop;
  std::vector<std::string> fired;
  auto at = [&](const std::string& name) {
    // `name` is copied because the lambda outlives the call to `at`. The entry records the virtual
    // time at the moment of firing.
    return [&, name] { fired.push_back(name + "@" + std::to_string(loop.monotonicMs())); };
  };
  loop.startTimer(30, at("c"));
  loop.startTimer(10, [&] {
    at("a")();
    // Posted work runs before the next timer; a timer started now counts from now.
    loop.post(at("a's post"));
    // Started at 10 with a 5 ms delay, so it is due at 15, not at 5.
    loop.startTimer(5, at("a's timer"));
  });
  loop.startTimer(10, at("b"));  // same due time: in start order
  Loop::TimerId cancelled = loop.startTimer(20, at("cancelled"));
  // A cancelled timer never fires, and an unknown id is ignored.
  loop.cancelTimer(cancelled);
  loop.cancelTimer(9999);

  // Runs everything due up to 29: a and its post at 10, b at 10, and a's timer at 15. c, due at
  // 30, is still pending.
  loop.advance(29);
  EXPECT_EQ(fired, (std::vector<std::string>{"a@10", "a's post@10", "b@10", "a's timer@15"}));
  // The clock stops exactly at the requested time, not at the last timer.
  EXPECT_EQ(loop.monotonicMs(), 29);
  loop.advance(1);
  EXPECT_EQ(fired.back(), "c@30");
  // The cancelled timer does not count as pending.
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(VirtualLoop, ARepeatingTimerFiresEveryIntervalUntilItCancelsItself) {
  VirtualLoop loop;
  std::vector<std::int64_t> firedAt;
  Loop::TimerId id = 0;
  // The trailing `true` makes the timer repeat every 100 ms. It cancels itself from inside its own
  // third call.
  id = loop.startTimer(
      100,
      [&] {
        firedAt.push_back(loop.monotonicMs());
        if (firedAt.size() == 3) loop.cancelTimer(id);
      },
      true);
  // Returns true once nothing is left. The clock rests at the last firing, 300.
  EXPECT_TRUE(loop.runUntilIdle());
  EXPECT_EQ(firedAt, (std::vector<std::int64_t>{100, 200, 300}));
  EXPECT_EQ(loop.monotonicMs(), 300);
}

TEST(VirtualLoop, RunUntilIdleStopsAtItsLimitWhileTimersRemain) {
  VirtualLoop loop;
  int fired = 0;
  loop.startTimer(1000, [&] { ++fired; }, true);
  // With a 4500 ms limit the timer fires at 1000, 2000, 3000 and 4000. The repeating timer is
  // still pending, so the call returns false and the clock stands at the limit.
  EXPECT_FALSE(loop.runUntilIdle(4500));
  EXPECT_EQ(fired, 4);
  EXPECT_EQ(loop.monotonicMs(), 4500);
}

TEST(VirtualLoop, TheWallClockMovesWithTimeAndAloneWhenItJumps) {
  VirtualLoop loop;
  // The wall clock starts at a fixed instant, so its text is predictable.
  EXPECT_EQ(isoTime(loop.nowMs()), "2026-01-01T00:00:00.000Z");
  bool fired = false;
  loop.startTimer(60000, [&] { fired = true; });
  // advance moves both clocks, here by 1.5 s.
  loop.advance(1500);
  EXPECT_EQ(isoTime(loop.nowMs()), "2026-01-01T00:00:01.500Z");
  // A computer waking from a night's sleep: the wall clock jumps, timers wait.
  loop.jumpWallClock(8 * 60 * 60 * 1000);
  loop.runReady();
  EXPECT_FALSE(fired);
  // The jump moved only the wall clock. The monotonic clock and the 60 s timer are untouched.
  EXPECT_EQ(loop.monotonicMs(), 1500);
  EXPECT_EQ(isoTime(loop.nowMs()), "2026-01-01T08:00:01.500Z");
  // Sets the wall clock to an absolute instant. Monotonic time still stands at 1500.
  loop.setWallClock(*parseIsoTime("2026-06-30T12:00:00.000Z"));
  // 1500 + 58500 = 60000, so the timer is now due. The wall clock moves 58.5 s on from the instant
  // just set.
  loop.advance(58500);
  EXPECT_TRUE(fired);
  EXPECT_EQ(isoTime(loop.nowMs()), "2026-06-30T12:00:58.500Z");
}

}  // namespace
}  // namespace quillmark
