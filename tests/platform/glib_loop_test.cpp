// What the GLib loop adds to the rules every loop keeps (loop_contract_test):
// real threads, the real clocks, and a context it shares with other sources.
#include "platform/glib_loop.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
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

// The workers post while the loop thread waits in the context, so each post
// that finds the queue empty must wake it.
TEST_F(GlibLoopTest, PostsFromManyThreadsWakeTheContextAndArriveInEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kPosts = 2000;
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i) loop->post([&seen, t, i] { seen[t].push_back(i); });
    });
  }
  runUntil([&] {
    for (auto& s : seen) if (s.size() < kPosts) return false;
    return true;
  });
  for (auto& worker : workers) worker.join();
  for (auto& s : seen) {
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kPosts));
    for (int i = 0; i < kPosts; ++i) ASSERT_EQ(s[i], i);
  }
}

// Work that keeps posting itself must not starve GTK's events, which share the
// context at the same priority.
TEST_F(GlibLoopTest, TheContextsOtherSourcesRunBetweenTurns) {
  bool otherRan = false;
  std::function<void()> again = [&] {
    if (!otherRan) loop->post(again);
  };
  loop->post(again);
  GSource* other = g_idle_source_new();
  g_source_set_priority(other, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      other, [](gpointer flag) { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; },
      &otherRan, nullptr);
  g_source_attach(other, context);
  g_source_unref(other);
  runUntil([&] { return otherRan; });
}

TEST_F(GlibLoopTest, ATimerFiresNoEarlierThanItsDelay) {
  auto started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point firedAt{};
  loop->startTimer(25, [&] { firedAt = std::chrono::steady_clock::now(); });
  runUntil([&] { return firedAt != std::chrono::steady_clock::time_point{}; });
  EXPECT_GE(firedAt - started, std::chrono::milliseconds(25));
}

TEST_F(GlibLoopTest, NowIsTheWallClockInMilliseconds) {
  auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
  EXPECT_NEAR(static_cast<double>(loop->nowMs()), static_cast<double>(wall), 1000.0);
}

}  // namespace
}  // namespace quillmark
