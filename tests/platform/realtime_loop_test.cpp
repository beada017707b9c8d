/*
 * Tests RealtimeLoop, which resumes coroutines and runs work posted from other threads, and which
 * on destruction drops both queued work and the coroutines suspended on it.
 */
#include "platform/realtime_loop.hpp"

#include "ui/core/sleep.hpp"
#include "ui/core/task.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace quillmark {
namespace {

Task<void> napThenQuit(RealtimeLoop& loop, std::vector<int>& steps) {
  steps.push_back(1);
  co_await sleep(0);
  steps.push_back(2);
  loop.quit();
}

TEST(RealtimeLoop, ResumesCoroutinesAndRunsWorkPostedFromOtherThreads) {
  RealtimeLoop loop;
  std::vector<int> steps;
  // Joined before `run()`, so the posted work is already waiting in the queue.
  std::thread worker([&] { loop.post([&] { steps.push_back(0); }); });
  worker.join();
  napThenQuit(loop, steps).detach();
  loop.run();
  // Step 1 comes before 0, so the coroutine runs up to its first suspension before the loop
  // starts. The queued work then runs before `sleep(0)` resumes it.
  EXPECT_EQ(steps, (std::vector<int>{1, 0, 2}));
}

struct CountsDestruction {
  explicit CountsDestruction(int& count) : destroyed(count) {}
  int& destroyed;
  ~CountsDestruction() { ++destroyed; }
};

// The argument lives in the coroutine frame, so `destroyed` counts the frame being freed.
Task<void> sleepHolding([[maybe_unused]] std::unique_ptr<CountsDestruction> held) {
  co_await sleep(60 * 60 * 1000);
}

TEST(RealtimeLoop, DestroyingItDropsPendingWorkAndFreesWhatWaitsOnIt) {
  int destroyed = 0;
  bool ran = false;
  {
    RealtimeLoop loop;
    loop.post([&] { ran = true; });
    sleepHolding(std::make_unique<CountsDestruction>(destroyed)).detach();
  }
  EXPECT_FALSE(ran);
  // The hour-long sleep never ended, yet its frame was freed exactly once when the loop went away.
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace quillmark
