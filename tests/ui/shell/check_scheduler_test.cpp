/*
 * Tests CheckScheduler, which runs an addon check and an app check together at start, on a
 * randomly drawn periodic timer, on a nudge for one kind, and on a wake found from a wall-clock
 * gap between heartbeats. The fixture feeds each random draw from a queue, so every timer lands on
 * a known millisecond of the VirtualLoop, and it counts runs of each kind in addon and app. Draws
 * are used in order: start takes one for its periodic timer, each new nudge takes one, and each
 * periodic run or wake takes one for the next periodic timer.
 */
#include "ui/shell/check_scheduler.hpp"

#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::VirtualLoop;

constexpr double kJustBelowOne = 0.99999999999999989;  // the largest double below 1

class CheckSchedulerTest : public ::testing::Test {
 protected:
  // Each draw comes from `draws`, then 0.5.
  double draw() {
    // An empty queue gives 0.5, which puts the periodic timer at 900,000 ms and a nudge at 5,000
    // ms.
    if (draws.empty()) return 0.5;
    double r = draws.front();
    draws.pop_front();
    return r;
  }

  Task<void> check(int& count) {
    // The count goes up before the throw, so a failing run is still counted.
    ++count;
    if (failing) throw std::runtime_error("the feed is down");
    co_return;
  }

  std::vector<std::string> unhandled;
  VirtualLoop loop;
  std::deque<double> draws;
  int addon = 0;
  int app = 0;
  bool failing = false;
  // Declared after every member its lambdas reach through this, so it is built after them and
  // destroyed before them.
  CheckScheduler scheduler{Checks{[this] { return check(addon); }, [this] { return check(app); }},
                           {}, [this] { return draw(); }};

  void SetUp() override {
    // Records any failure that reaches the unhandled-failure handler; the failing-check test
    // expects none.
    setUnhandledFailureHandler([this](std::exception_ptr) { unhandled.push_back("failure"); });
  }
};

TEST(CheckSchedulerDelays, PeriodicDelayRoundsToTheNearestMillisecondHalvesUpwards) {
  struct Case {
    double r;
    std::int64_t delay;
  };
  // The cases fit 720,000 + r × 360,000 ms, rounded half up: 0.5078125 gives 902,812.5, which
  // rounds to 902,813, and 0.4921875 gives 897,187.5, which rounds to 897,188.
  for (Case c : {Case{0.0, 720'000}, Case{0.25, 810'000}, Case{0.5, 900'000},
                 Case{0.5078125, 902'813},  // +2,812.5 goes up
                 Case{0.4921875, 897'188},  // -2,812.5 goes up too
                 Case{kJustBelowOne, 1'080'000}}) {
    EXPECT_EQ(CheckScheduler::periodicDelay(c.r), c.delay) << c.r;
  }
}

TEST(CheckSchedulerDelays, NudgeDelayDropsTheFraction) {
  EXPECT_EQ(CheckScheduler::nudgeDelay(0.0), 0);
  // 0.12345 × 10,000 is 1,234.5, which is cut to 1,234; the largest draw gives 9,999, so a nudge
  // always comes within 10 seconds.
  EXPECT_EQ(CheckScheduler::nudgeDelay(0.12345), 1234);
  EXPECT_EQ(CheckScheduler::nudgeDelay(kJustBelowOne), 9'999);
}

TEST(CheckSchedulerDelays, TheDefaultSourceStaysInsideZeroToOne) {
  UniformRandom random = uniformRandom();
  for (int i = 0; i < 1000; ++i) {
    double r = random();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}

TEST_F(CheckSchedulerTest, StartRunsBothAtOnceThenAgainAtEachFreshDraw) {
  // 0.0 puts the first periodic run at 720,000 ms; that run draws the largest value, for a gap of
  // 1,080,000 ms.
  draws = {0.0, kJustBelowOne};
  scheduler.start();
  loop.runReady();
  EXPECT_EQ(addon, 1);
  EXPECT_EQ(app, 1);

  loop.advance(719'999);
  EXPECT_EQ(addon, 1);
  loop.advance(1);
  EXPECT_EQ(addon, 2);
  EXPECT_EQ(app, 2);

  loop.advance(1'079'999);
  EXPECT_EQ(addon, 2);
  loop.advance(1);
  EXPECT_EQ(addon, 3);
  EXPECT_EQ(app, 3);
}

TEST_F(CheckSchedulerTest, NudgeRunsOnlyItsKindOncePerPendingNudge) {
  scheduler.start();
  loop.runReady();

  draws = {kJustBelowOne, 0.0};
  scheduler.nudge(CheckKind::Addon);  // 9,999 ms
  scheduler.nudge(CheckKind::Addon);  // pending already: no draw, no second run
  loop.advance(9'998);
  EXPECT_EQ(addon, 1);
  loop.advance(1);
  EXPECT_EQ(addon, 2);
  EXPECT_EQ(app, 1);

  // Replaces the 0.0 left unused because the second addon nudge drew nothing.
  draws = {0.0};
  scheduler.nudge(CheckKind::App);  // 0 ms: the next turn of the loop
  EXPECT_EQ(app, 1);
  loop.runReady();
  EXPECT_EQ(app, 2);
  EXPECT_EQ(addon, 2);
}

TEST_F(CheckSchedulerTest, NudgesOfBothKindsRunAndAWakeDoesNotCancelThem) {
  scheduler.start();
  draws = {0.3, 0.6};
  scheduler.nudge(CheckKind::Addon);
  scheduler.nudge(CheckKind::App);
  // The nudges drew 3,000 and 6,000 ms; the wake run leaves both of their timers in place.
  scheduler.wake();
  loop.runReady();
  EXPECT_EQ(addon, 2);
  EXPECT_EQ(app, 2);
  loop.advance(6'000);
  EXPECT_EQ(addon, 3);
  EXPECT_EQ(app, 3);
}

TEST_F(CheckSchedulerTest, WakeAndNudgeDoNothingBeforeStartOrAfterStop) {
  scheduler.wake();
  scheduler.nudge(CheckKind::Addon);
  loop.runUntilIdle();
  EXPECT_EQ(addon + app, 0);
  EXPECT_EQ(loop.pendingTimers(), 0U);

  // stop leaves no timers, yet each check still runs once: stop does not cancel the run from
  // start.
  scheduler.start();
  scheduler.nudge(CheckKind::App);
  scheduler.stop();
  scheduler.wake();
  scheduler.nudge(CheckKind::Addon);
  EXPECT_EQ(loop.pendingTimers(), 0U);
  loop.runUntilIdle();
  EXPECT_EQ(addon, 1);
  EXPECT_EQ(app, 1);
}

TEST_F(CheckSchedulerTest, HeartbeatsWakeOnlyAfterAGapOverThreeMinutes) {
  draws = {kJustBelowOne};  // the first periodic check comes at 1,080,000 ms
  scheduler.start();
  // Sixteen beats reach 960,000 ms, before the periodic check, so the one run is the one from
  // start.
  for (int beat = 0; beat < 16; ++beat) loop.advance(60'000);
  EXPECT_EQ(addon, 1);

  // A gap of exactly 180,000 ms between beats is no wake.
  loop.jumpWallClock(120'000);
  loop.advance(60'000);
  EXPECT_EQ(addon, 1);

  // Ten minutes asleep: the first beat after it runs both checks, and the
  // periodic time is drawn from that moment.
  loop.advance(60'000);  // the periodic check at 1,080,000
  EXPECT_EQ(addon, 2);
  draws = {0.0};
  // A gap of 660,000 ms counts as a wake; the 0.0 drawn then puts the next periodic check 720,000
  // ms after this beat.
  loop.jumpWallClock(600'000);
  loop.advance(60'000);
  EXPECT_EQ(addon, 3);
  EXPECT_EQ(app, 3);
  loop.advance(719'999);
  EXPECT_EQ(addon, 3);
  loop.advance(1);
  EXPECT_EQ(addon, 4);
}

TEST_F(CheckSchedulerTest, FailingChecksLeaveTheScheduleAsItWas) {
  failing = true;
  // Drawn in order by start, by the 0 ms nudge, and by the periodic run for its next timer.
  draws = {0.0, 0.0, 0.0};
  scheduler.start();
  scheduler.nudge(CheckKind::Addon);
  loop.advance(720'000);
  EXPECT_EQ(addon, 3);
  EXPECT_EQ(app, 2);
  EXPECT_EQ(loop.pendingTimers(), 2U);  // the heartbeat and the next periodic check
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(CheckSchedulerTest, SecondStartKeepsOneHeartbeatAndOnePeriodicTimer) {
  scheduler.start();
  scheduler.start();
  loop.runReady();
  // Each start runs both checks at once, but the timers are not doubled: only one periodic run
  // comes at 900,000 ms.
  EXPECT_EQ(addon, 2);
  EXPECT_EQ(app, 2);
  EXPECT_EQ(loop.pendingTimers(), 2U);
  loop.advance(900'000);
  EXPECT_EQ(addon, 3);
}

}  // namespace
}  // namespace quillmark
