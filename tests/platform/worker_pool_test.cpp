#include "platform/worker_pool.hpp"

#include "tests/support/copy_tally.hpp"
#include "tests/support/frames_checked_test.hpp"
#include "tests/support/host/real_waits.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace quillmark {
namespace {

using namespace std::chrono_literals;
using testing::waitForTask;
using WorkerPoolTest = testing::FramesCheckedTest;

TEST_F(WorkerPoolTest, WorkRunsElsewhereAndItsResultComesBackOnTheLoop) {
  testing::VirtualLoop loop;
  WorkerPool pool(2);
  std::thread::id loopThread = std::this_thread::get_id();
  Task<std::thread::id> where = offLoop(pool, [] { return std::this_thread::get_id(); });
  EXPECT_NE(waitForTask(loop, where), loopThread);

  Task<int> failing = offLoop(pool, []() -> int { throw std::runtime_error("disk on fire"); });
  try {
    waitForTask(loop, failing);
    FAIL() << "the failure was lost";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "disk on fire");
  }
}

Task<int> copiesOnTheWayBack(WorkerPool& pool) {
  auto work = [] { return testing::CopyTally("saved data"); };
  testing::CopyTally result = co_await offLoop(pool, work);
  co_return result.copies;
}

TEST_F(WorkerPoolTest, AResultIsMovedAllTheWayToItsAwaiter) {
  testing::VirtualLoop loop;
  WorkerPool pool(1);
  EXPECT_EQ(waitForTask(loop, copiesOnTheWayBack(pool)), 0);
}

TEST_F(WorkerPoolTest, TheLoopGoesOnWhileWorkBlocks) {
  testing::VirtualLoop loop;
  WorkerPool pool(2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  Task<void> blocked = offLoop(pool, [released] { released.wait(); });
  Task<int> quick = offLoop(pool, [] { return 7; });
  EXPECT_EQ(waitForTask(loop, quick), 7);
  EXPECT_FALSE(blocked.done());
  release.set_value();
  waitForTask(loop, blocked);
}

TEST_F(WorkerPoolTest, DestroyingItWaitsForRunningWorkAndDropsQueuedWork) {
  testing::VirtualLoop loop;
  std::atomic<int> ran{0};
  std::promise<void> started;
  std::promise<void> release;
  std::future<void> released = release.get_future();
  bool releasedByTheDrop = false;
  // The running work goes on once the queued work is dropped, which only the
  // pool's destruction does: the queued work never had a free thread to run on.
  std::shared_ptr<void> releaseWhenDropped(nullptr, [&release](void*) { release.set_value(); });
  std::optional<Task<void>> running;
  std::optional<Task<void>> queued;
  {
    WorkerPool pool(1);
    running = offLoop(pool, [&] {
      started.set_value();
      // The limit only keeps a pool that never drops from hanging the test.
      releasedByTheDrop = released.wait_for(10s) == std::future_status::ready;
      ++ran;
    });
    queued = offLoop(pool, [&ran, drop = std::move(releaseWhenDropped)] { ++ran; });
    started.get_future().wait();
  }
  EXPECT_TRUE(releasedByTheDrop);
  EXPECT_EQ(ran, 1);
  loop.runReady();
  EXPECT_TRUE(running->done());
  EXPECT_FALSE(queued->done());
}

// Services stop their pools before any of them goes; work handed over after
// that must not wait in the queue for a pool that will never run it.
TEST(WorkerPool, AStoppedPoolDropsNewWorkAtOnce) {
  testing::VirtualLoop loop;
  WorkerPool pool(2);
  EXPECT_EQ(waitForTask(loop, offLoop(pool, [] { return 1; })), 1);
  pool.stop();
  pool.stop();
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watched = held;
  Task<void> late = offLoop(pool, [held = std::move(held)] {});
  EXPECT_TRUE(watched.expired());
  loop.runReady();
  EXPECT_FALSE(late.done());
}

}  // namespace
}  // namespace quillmark
