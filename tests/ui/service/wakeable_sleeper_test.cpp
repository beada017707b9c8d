#include "ui/service/wakeable_sleeper.hpp"

#include <gtest/gtest.h>

#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/service/errors.hpp"

namespace quillmark {
namespace {

std::string failureOf(testing::VirtualLoop& loop, const Task<void>& task) {
  try {
    testing::runTask(loop, task);
  } catch (const SignInError& error) {
    return error.reason() + ": " + error.what();
  }
  return "";
}

TEST(WakeableSleeper, AFireEndsTheSleepInProgressOrTheNextOne) {
  testing::VirtualLoop loop;
  WakeableSleeper sleeper;
  Task<void> sleeping = sleeper.sleep(signInTimerSleep, 30'000, CancelToken());
  loop.advance(2'000);
  sleeper.fire();
  loop.runReady();
  EXPECT_EQ(failureOf(loop, sleeping), "");
  EXPECT_EQ(loop.monotonicMs(), 2'000);

  // Fired while awake: the next sleep returns at once, and only that one.
  sleeper.fire();
  sleeper.fire();
  EXPECT_TRUE(sleeper.sleep(signInTimerSleep, 30'000, CancelToken()).done());
  Task<void> next = sleeper.sleep(signInTimerSleep, 30'000, CancelToken());
  loop.runReady();
  EXPECT_FALSE(next.done());
  loop.advance(30'000);
  EXPECT_EQ(failureOf(loop, next), "");
}

TEST(WakeableSleeper, TheOuterSignalFailsTheSleepAsCancelled) {
  testing::VirtualLoop loop;
  WakeableSleeper sleeper;
  CancelSource outer;
  Task<void> sleeping = sleeper.sleep(signInTimerSleep, 30'000, outer.token());
  loop.advance(1'000);
  outer.cancel();
  sleeper.fire();  // a wake after the signal changes nothing
  loop.runReady();
  EXPECT_EQ(failureOf(loop, sleeping), "cancelled: Sign-in cancelled.");
  EXPECT_EQ(loop.pendingTimers(), 0u);

  // With the signal set already, the timer sleep fails without waiting.
  Task<void> late = signInTimerSleep(1'000, outer.token());
  EXPECT_TRUE(late.done());
  EXPECT_EQ(failureOf(loop, late), "cancelled: Sign-in cancelled.");
}

}  // namespace
}  // namespace quillmark
