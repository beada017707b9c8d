#include "platform/glib_loop.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quillmark {
namespace {

// Each test runs its loop on a private context, iterated here until a
// condition holds; a guard source stops a broken loop from hanging the test.
class GlibLoopTest : public ::testing::Test {
 protected:
  void TearDown() override {
    loop.reset();
    g_main_context_unref(context);
  }

  void runUntil(const std::function<bool()>& done) {
    bool expired = false;
    GSource* guard = g_timeout_source_new_seconds(10);
    g_source_set_callback(
        guard, [](gpointer flag) { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; },
        &expired, nullptr);
    g_source_attach(guard, context);
    while (!done() && !expired) g_main_context_iteration(context, TRUE);
    g_source_destroy(guard);
    g_source_unref(guard);
    ASSERT_FALSE(expired) << "the loop never got there";
  }

  GMainContext* context = g_main_context_new();
  std::unique_ptr<GlibLoop> loop = std::make_unique<GlibLoop>(context);
};

TEST_F(GlibLoopTest, PostedCallbacksRunInOrderOnTheLoopThreadAfterThoseBeforeThem) {
  std::vector<std::string> ran;
  auto loopThread = std::this_thread::get_id();
  bool otherThread = false;
  loop->post([&] {
    ran.push_back("first");
    loop->post([&] { ran.push_back("posted by first"); });
  });
  loop->post([&] { ran.push_back("second"); });
  std::thread([&] {
    loop->post([&] {
      otherThread = std::this_thread::get_id() != loopThread;
      ran.push_back("from a worker");
    });
  }).join();
  runUntil([&] { return ran.size() == 4; });
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "from a worker", "posted by first"}));
  EXPECT_FALSE(otherThread);
}

TEST_F(GlibLoopTest, PostsFromManyThreadsAllArriveInEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kPosts = 2000;
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i) loop->post([&seen, t, i] { seen[t].push_back(i); });
    });
  }
  for (auto& worker : workers) worker.join();
  runUntil([&] {
    for (auto& s : seen) if (s.size() < kPosts) return false;
    return true;
  });
  for (auto& s : seen) {
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kPosts));
    for (int i = 0; i < kPosts; ++i) ASSERT_EQ(s[i], i);
  }
}

TEST_F(GlibLoopTest, TimersFireOnceEachInOrderOfTheirDelay) {
  std::vector<std::string> fired;
  loop->startTimer(40, [&] { fired.push_back("40 ms"); });
  loop->startTimer(10, [&] { fired.push_back("10 ms"); });
  loop->startTimer(0, [&] { fired.push_back("at once"); });
  loop->startTimer(-5, [&] { fired.push_back("negative counts as at once"); });
  bool done = false;
  loop->startTimer(80, [&] { done = true; });
  runUntil([&] { return done; });
  EXPECT_EQ(fired, (std::vector<std::string>{"at once", "negative counts as at once", "10 ms",
                                             "40 ms"}));
}

TEST_F(GlibLoopTest, ATimerFiresNoEarlierThanItsDelay) {
  auto started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point firedAt{};
  loop->startTimer(25, [&] { firedAt = std::chrono::steady_clock::now(); });
  runUntil([&] { return firedAt != std::chrono::steady_clock::time_point{}; });
  EXPECT_GE(firedAt - started, std::chrono::milliseconds(25));
}

TEST_F(GlibLoopTest, CancelledTimersNeverFireAndUnknownIdsAreIgnored) {
  int cancelledRuns = 0;
  auto cancelled = loop->startTimer(5, [&] { ++cancelledRuns; });
  auto cancelledRepeating = loop->startTimer(5, [&] { ++cancelledRuns; }, true);
  int onceRuns = 0;
  auto once = loop->startTimer(0, [&] { ++onceRuns; });
  loop->cancelTimer(cancelled);
  loop->cancelTimer(cancelledRepeating);
  loop->cancelTimer(9999);
  bool done = false;
  loop->startTimer(40, [&] {
    loop->cancelTimer(once);  // already fired: nothing to cancel
    loop->cancelTimer(cancelled);
    done = true;
  });
  runUntil([&] { return done; });
  EXPECT_EQ(cancelledRuns, 0);
  EXPECT_EQ(onceRuns, 1);
}

TEST_F(GlibLoopTest, ARepeatingTimerRunsUntilItsCallbackCancelsIt) {
  int runs = 0;
  Loop::TimerId id = 0;
  id = loop->startTimer(2, [&] {
    if (++runs == 3) loop->cancelTimer(id);
  }, true);
  runUntil([&] { return runs == 3; });
  bool done = false;
  loop->startTimer(30, [&] { done = true; });
  runUntil([&] { return done; });
  EXPECT_EQ(runs, 3);
}

TEST_F(GlibLoopTest, ATimerCallbackMayStartAndCancelOtherTimers) {
  std::vector<std::string> fired;
  Loop::TimerId doomed = 0;
  loop->startTimer(0, [&] {
    fired.push_back("first");
    loop->cancelTimer(doomed);
    loop->startTimer(0, [&] { fired.push_back("started by first"); });
  });
  doomed = loop->startTimer(20, [&] { fired.push_back("doomed"); });
  bool done = false;
  loop->startTimer(50, [&] { done = true; });
  runUntil([&] { return done; });
  EXPECT_EQ(fired, (std::vector<std::string>{"first", "started by first"}));
}

TEST_F(GlibLoopTest, NowIsTheWallClockInMilliseconds) {
  auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
  EXPECT_NEAR(static_cast<double>(loop->nowMs()), static_cast<double>(wall), 1000.0);
}

TEST_F(GlibLoopTest, IsTheCurrentLoopWhileItLives) {
  EXPECT_EQ(&Loop::current(), loop.get());
  {
    GlibLoop inner(context);
    EXPECT_EQ(&Loop::current(), &inner);
  }
  EXPECT_EQ(&Loop::current(), loop.get());
}

TEST_F(GlibLoopTest, WhatIsPendingWhenTheLoopGoesNeverRuns) {
  bool ran = false;
  loop->post([&] { ran = true; });
  loop->startTimer(0, [&] { ran = true; });
  loop->startTimer(1, [&] { ran = true; }, true);
  loop.reset();
  bool later = false;
  GSource* after = g_timeout_source_new(20);
  g_source_set_callback(
      after, [](gpointer flag) { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; },
      &later, nullptr);
  g_source_attach(after, context);
  g_source_unref(after);
  runUntil([&] { return later; });
  EXPECT_FALSE(ran);
}

// Dropped work may hold what posts again when it goes (a suspended coroutine's
// frame does); the loop is still current then and takes that too.
TEST_F(GlibLoopTest, DroppingPendingWorkMayPostAgainWhileTheLoopIsCurrent) {
  struct PostsWhenDropped {
    PostsWhenDropped(std::vector<const Loop*>* log, int levels) : seen(log), depth(levels) {}
    PostsWhenDropped(const PostsWhenDropped&) = delete;
    ~PostsWhenDropped() {
      seen->push_back(&Loop::current());
      if (depth > 0) {
        auto next = std::make_shared<PostsWhenDropped>(seen, depth - 1);
        Loop::current().post([next] {});
      }
    }
    std::vector<const Loop*>* seen;
    int depth;
  };
  std::vector<const Loop*> seen;
  const Loop* dying = loop.get();
  {
    auto posted = std::make_shared<PostsWhenDropped>(&seen, 2);
    auto timed = std::make_shared<PostsWhenDropped>(&seen, 0);
    loop->post([posted] {});
    loop->startTimer(1000, [timed] {});
  }
  loop.reset();
  EXPECT_EQ(seen, (std::vector<const Loop*>{dying, dying, dying, dying}));
}

}  // namespace
}  // namespace quillmark
