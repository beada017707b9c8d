// The loop's rules (ui/async/loop.hpp), checked alike on the GLib loop the
// program runs on and on the virtual loop the interface's tests run on, so that
// what those tests show holds in the program.
#include "platform/glib_loop.hpp"

#include "tests/support/virtual_loop.hpp"
#include "ui/async/error_text.hpp"
#include "ui/async/sleep.hpp"
#include "ui/async/task.hpp"
#include "ui/service/errors.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillmark {
namespace {

using ::testing::HasSubstr;

class VirtualSubject {
 public:
  static constexpr const char* kName = "VirtualLoop";

  Loop& loop() { return *loop_; }
  std::unique_ptr<Loop> another() { return std::make_unique<testing::VirtualLoop>(); }
  void destroy() { loop_.reset(); }
  void runUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(loop_->runUntil(done)) << "the loop never got there";
  }
  // Nothing runs a virtual loop but the test, so nothing is left to run.
  void runWithoutTheLoop() {}
  // Its time moves only when the test moves it.
  static constexpr bool exactClock() { return true; }

 private:
  std::unique_ptr<testing::VirtualLoop> loop_ = std::make_unique<testing::VirtualLoop>();
};

// A private context, iterated here; a guard source stops a broken loop from
// hanging the test.
class GlibSubject {
 public:
  static constexpr const char* kName = "GlibLoop";

  GlibSubject() : context_(g_main_context_new()), loop_(std::make_unique<GlibLoop>(context_)) {}
  GlibSubject(const GlibSubject&) = delete;
  GlibSubject& operator=(const GlibSubject&) = delete;
  ~GlibSubject() {
    loop_.reset();
    g_main_context_unref(context_);
  }

  Loop& loop() { return *loop_; }
  std::unique_ptr<Loop> another() { return std::make_unique<GlibLoop>(context_); }
  // Real time goes on between two calls, and the thread may stall.
  static constexpr bool exactClock() { return false; }
  void destroy() { loop_.reset(); }

  void runUntil(const std::function<bool()>& done) {
    bool expired = false;
    GSource* guard = g_timeout_source_new_seconds(10);
    g_source_set_callback(guard, &setFlag, &expired, nullptr);
    g_source_attach(guard, context_);
    while (!done() && !expired) g_main_context_iteration(context_, TRUE);
    g_source_destroy(guard);
    g_source_unref(guard);
    ASSERT_FALSE(expired) << "the loop never got there";
  }

  // Iterates the context for a while after the loop has gone.
  void runWithoutTheLoop() {
    bool later = false;
    GSource* after = g_timeout_source_new(20);
    g_source_set_callback(after, &setFlag, &later, nullptr);
    g_source_attach(after, context_);
    g_source_unref(after);
    while (!later) g_main_context_iteration(context_, TRUE);
  }

 private:
  static gboolean setFlag(gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }

  GMainContext* context_;
  std::unique_ptr<GlibLoop> loop_;
};

struct SubjectName {
  template <typename Subject>
  static std::string GetName(int) {
    return Subject::kName;
  }
};

using Subjects = ::testing::Types<VirtualSubject, GlibSubject>;

template <typename Subject>
class LoopContract : public ::testing::Test {
 protected:
  Loop& loop() { return subject.loop(); }
  void runUntil(const std::function<bool()>& done) { subject.runUntil(done); }

  // Declared before the loop, which may report to it until it goes.
  std::vector<std::string> unhandled;
  Subject subject;
};
TYPED_TEST_SUITE(LoopContract, Subjects, SubjectName);

TYPED_TEST(LoopContract, RunsPostedCallbacksInOrderAfterThoseBeforeThemFromAnyThread) {
  Loop& loop = this->loop();
  std::vector<std::string> ran;
  loop.post([&] {
    ran.push_back("first");
    loop.post([&] { ran.push_back("posted by first"); });
  });
  loop.post([&] { ran.push_back("second"); });
  std::thread([&] { loop.post([&] { ran.push_back("from a worker"); }); }).join();
  this->runUntil([&] { return ran.size() == 4; });
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "from a worker", "posted by first"}));
}

// On a real clock the thread may stall between two starts, which moves the later
// timers' due times: the order is judged by the due times the starts gave.
TYPED_TEST(LoopContract, FiresTimersOnceEachInDueOrderTiesInStartOrder) {
  Loop& loop = this->loop();
  // The clock is read on either side of each start, since the thread may stall
  // between a reading and the start too: the due time lies between the two.
  struct Started {
    std::string name;
    std::int64_t earliestDueMs = 0;
    std::int64_t latestDueMs = 0;
  };
  std::vector<Started> started;
  std::vector<std::size_t> fired;
  auto start = [&](std::string name, std::int64_t delayMs) {
    const std::int64_t delay = std::max<std::int64_t>(delayMs, 0);
    Started timer{std::move(name), loop.nowMs() + delay, 0};
    loop.startTimer(delayMs, [&fired, index = started.size()] { fired.push_back(index); });
    timer.latestDueMs = loop.nowMs() + delay;
    started.push_back(std::move(timer));
  };
  start("40 ms", 40);
  start("10 ms", 10);
  start("at once", 0);
  start("negative counts as at once", -5);
  start("10 ms, started later", 10);
  bool done = false;
  loop.startTimer(80, [&] { done = true; });
  this->runUntil([&] { return done && fired.size() == started.size(); });

  if (this->subject.exactClock()) {
    // at once, negative, 10 ms, 10 ms started later, 40 ms
    EXPECT_EQ(fired, (std::vector<std::size_t>{2, 3, 1, 4, 0}));
    return;
  }
  ASSERT_EQ(fired.size(), started.size());
  std::vector<std::size_t> once = fired;
  std::sort(once.begin(), once.end());
  EXPECT_EQ(std::adjacent_find(once.begin(), once.end()), once.end()) << "a timer fired twice";
  for (std::size_t i = 1; i < fired.size(); ++i) {
    const Started& before = started[fired[i - 1]];
    const Started& after = started[fired[i]];
    // The clock is read in whole milliseconds, so due times a millisecond apart may tie.
    EXPECT_LE(before.earliestDueMs, after.latestDueMs + 1)
        << before.name << " fired before " << after.name;
  }
  // The same delay, started later, is due later.
  EXPECT_LT(std::find(fired.begin(), fired.end(), 1), std::find(fired.begin(), fired.end(), 4));
}

// Posted work is what has already arrived (a result, a resumed coroutine); a
// timer due at the same moment waits until it has run.
TYPED_TEST(LoopContract, PostedWorkRunsBeforeDueTimersAndWhatATimerPostsBeforeTheNextTimer) {
  Loop& loop = this->loop();
  std::vector<std::string> ran;
  loop.startTimer(0, [&] {
    ran.push_back("timer a");
    loop.post([&] { ran.push_back("posted by a"); });
  });
  loop.startTimer(0, [&] { ran.push_back("timer b"); });
  loop.post([&] { ran.push_back("posted"); });
  this->runUntil([&] { return ran.size() == 4; });
  EXPECT_EQ(ran, (std::vector<std::string>{"posted", "timer a", "posted by a", "timer b"}));
}

TYPED_TEST(LoopContract, CancelledTimersNeverFireAndCallbacksMayStartAndCancelTimers) {
  Loop& loop = this->loop();
  std::vector<std::string> fired;
  Loop::TimerId cancelled = loop.startTimer(5, [&] { fired.push_back("cancelled"); });
  Loop::TimerId cancelledRepeating =
      loop.startTimer(5, [&] { fired.push_back("cancelled repeating"); }, true);
  Loop::TimerId doomed = loop.startTimer(20, [&] { fired.push_back("doomed"); });
  Loop::TimerId once = loop.startTimer(0, [&] {
    fired.push_back("first");
    loop.cancelTimer(doomed);
    loop.startTimer(0, [&] { fired.push_back("started by first"); });
  });
  loop.cancelTimer(cancelled);
  loop.cancelTimer(cancelledRepeating);
  loop.cancelTimer(9999);
  bool done = false;
  loop.startTimer(40, [&] {
    loop.cancelTimer(once);  // already fired: nothing to cancel
    loop.cancelTimer(cancelled);
    done = true;
  });
  this->runUntil([&] { return done; });
  EXPECT_EQ(fired, (std::vector<std::string>{"first", "started by first"}));
}

TYPED_TEST(LoopContract, ARepeatingTimerRunsUntilItsCallbackCancelsIt) {
  Loop& loop = this->loop();
  int runs = 0;
  Loop::TimerId id = 0;
  bool done = false;
  // The wait for further runs starts at the cancel, so a thread that stalls
  // cannot bring the check before the third run.
  id = loop.startTimer(2, [&] {
    if (++runs == 3) {
      loop.cancelTimer(id);
      loop.startTimer(30, [&] { done = true; });
    }
  }, true);
  this->runUntil([&] { return done; });
  EXPECT_EQ(runs, 3);
}

// One that fires at once, again and again, would never let the loop rest.
TYPED_TEST(LoopContract, ARepeatingTimerNeedsAPositiveDelay) {
  for (std::int64_t delay : {0, -1}) {
    try {
      this->loop().startTimer(delay, [] {}, true);
      ADD_FAILURE() << "a repeating timer every " << delay << " ms was started";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "a repeating timer needs a positive delay");
    }
  }
}

TYPED_TEST(LoopContract, AThrowingCallbackGoesToTheUnhandledFailureHandlerAndTheLoopGoesOn) {
  Loop& loop = this->loop();
  std::vector<std::string>& reported = this->unhandled;
  setUnhandledFailureHandler([&reported](std::exception_ptr failure) {
    reported.push_back(errorText(failure));
  });
  std::vector<std::string> ran;
  loop.post([] { throw NetworkError("posted"); });
  loop.post([&] { ran.push_back("posted after it"); });
  loop.startTimer(0, [] { throw std::runtime_error("timer"); });
  int repeats = 0;
  Loop::TimerId repeating = 0;
  repeating = loop.startTimer(1, [&] {
    if (++repeats == 2) {
      loop.cancelTimer(repeating);
      loop.startTimer(0, [&] { ran.push_back("timer after them"); });
    }
    throw std::runtime_error("repeating timer");
  }, true);
  this->runUntil([&] { return ran.size() == 2; });
  EXPECT_EQ(ran, (std::vector<std::string>{"posted after it", "timer after them"}));
  EXPECT_EQ(repeats, 2);
  EXPECT_EQ(reported,
            (std::vector<std::string>{"posted", "timer", "repeating timer", "repeating timer"}));
}

// Loops on one thread need not die in the reverse order of their making.
TYPED_TEST(LoopContract, TheCurrentLoopIsTheNewestThatStillExists) {
  Loop* outer = &this->loop();
  EXPECT_EQ(&Loop::current(), outer);
  for (bool newestFirst : {true, false}) {
    std::unique_ptr<Loop> older = this->subject.another();
    std::unique_ptr<Loop> newer = this->subject.another();
    EXPECT_EQ(&Loop::current(), newer.get());
    std::unique_ptr<Loop>& first = newestFirst ? newer : older;
    std::unique_ptr<Loop>& second = newestFirst ? older : newer;
    first.reset();
    EXPECT_EQ(&Loop::current(), second.get()) << "newest first: " << newestFirst;
    second.reset();
    EXPECT_EQ(&Loop::current(), outer) << "newest first: " << newestFirst;
  }
}

// Logs its destruction, and reaches the loop from its destructor as a
// coroutine's locals may: the dying loop is still current and takes the work,
// which may hold another of these (`then`), dropped in turn.
struct ReachesLoopWhenDestroyed {
  ReachesLoopWhenDestroyed(const Loop* dying, std::vector<std::string>& log, std::string what,
                           std::string next = {})
      : loop(dying), seen(log), name(std::move(what)), then(std::move(next)) {}
  ReachesLoopWhenDestroyed(const ReachesLoopWhenDestroyed&) = delete;
  ReachesLoopWhenDestroyed& operator=(const ReachesLoopWhenDestroyed&) = delete;
  ~ReachesLoopWhenDestroyed() {
    seen.push_back(name + (&Loop::current() == loop ? " on the dying loop" : " elsewhere"));
    Loop::current().cancelTimer(1);
    Loop::current().startTimer(0, [] {});
    if (then.empty()) return;
    auto next = std::make_shared<ReachesLoopWhenDestroyed>(loop, seen, then);
    Loop::current().post([next] {});
  }
  const Loop* loop;
  std::vector<std::string>& seen;
  std::string name;
  std::string then;
};

Task<void> sleepHolding([[maybe_unused]] std::shared_ptr<ReachesLoopWhenDestroyed> held) {
  co_await sleep(60 * 60 * 1000);
  ADD_FAILURE() << "resumed by a loop that was destroyed";
}

TYPED_TEST(LoopContract, PendingWorkIsDroppedUnrunWhenTheLoopGoesAndWhatWaitsOnItFreed) {
  Loop& loop = this->loop();
  std::vector<std::string> destroyed;
  bool ran = false;
  auto held = [&](const std::string& what, const std::string& then = {}) {
    return std::make_shared<ReachesLoopWhenDestroyed>(&loop, destroyed, what, then);
  };
  loop.post([&ran, keep = held("posted", "posted while dropping")] { ran = true; });
  loop.startTimer(0, [&ran, keep = held("timer", "posted by a dropped timer")] { ran = true; });
  loop.startTimer(1, [&ran, keep = held("repeating timer")] { ran = true; }, true);
  sleepHolding(held("sleeping coroutine")).detach();
  this->subject.destroy();
  this->subject.runWithoutTheLoop();
  EXPECT_FALSE(ran);
  EXPECT_THAT(destroyed, ::testing::UnorderedElementsAre(
                             "posted on the dying loop", "timer on the dying loop",
                             "posted while dropping on the dying loop",
                             "posted by a dropped timer on the dying loop",
                             "repeating timer on the dying loop",
                             "sleeping coroutine on the dying loop"));
}

template <typename Subject>
using LoopContractDeathTest = LoopContract<Subject>;
TYPED_TEST_SUITE(LoopContractDeathTest, Subjects, SubjectName);

#ifndef NDEBUG
TYPED_TEST(LoopContractDeathTest, CallsButPostFromAnotherThreadStopTheProcessInDebugBuilds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Loop& loop = this->loop();
  auto elsewhere = [](const std::function<void()>& call) { std::thread(call).join(); };
  const char* expected = "loop-thread-only call made on another thread";
  EXPECT_DEATH(elsewhere([&] { loop.startTimer(10, [] {}); }), expected);
  EXPECT_DEATH(elsewhere([&] { loop.cancelTimer(1); }), expected);
  EXPECT_DEATH(elsewhere([&] { static_cast<void>(loop.nowMs()); }), expected);
  EXPECT_DEATH(elsewhere([&] { this->subject.destroy(); }), expected);
  bool ran = false;
  elsewhere([&] { loop.post([&] { ran = true; }); });
  this->runUntil([&] { return ran; });
}
#endif

}  // namespace
}  // namespace quillmark
