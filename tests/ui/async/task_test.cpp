/*
 * Tests Task<T> and Deferred<T>. A coroutine returning Task runs at once up to its first
 * suspension, and a Deferred gives a task that it settles only once. Waiters resume through the
 * loop in the order they began waiting, and a long chain resumes without deepening the stack.
 * Handles to one task are shared: each awaiter gets a copy of the result, except the last holder,
 * who takes it. Failures cross awaits with their own type, and dropped work destroys every frame
 * waiting on it. A failure no one awaits goes to the unhandled-failure handler, which by default
 * writes it to stderr.
 */
#include "ui/async/task.hpp"

#include "tests/support/copy_tally.hpp"
#include "tests/support/frames_checked_test.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/async/error_text.hpp"
#include "ui/async/sleep.hpp"
#include "ui/service/errors.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quillmark {
namespace {

using testing::runTask;
using testing::VirtualLoop;
using TaskTest = testing::FramesCheckedTest;
using UnhandledFailureTest = testing::FramesCheckedTest;

// Counts the destruction of the frame that holds it.
struct FrameGuard {
  // A reference, so the counter must outlive every frame that holds a guard.
  int& destroyed;
  ~FrameGuard() { ++destroyed; }
};

Task<int> twiceAfter(Task<int> input, std::vector<std::string>& log) {
  log.push_back("started");
  int value = co_await input;
  log.push_back("resumed");
  co_return value * 2;
}

TEST_F(TaskTest, RunsAtOnceUpToItsFirstSuspensionAndResumesThroughTheLoop) {
  VirtualLoop loop;
  std::vector<std::string> log;
  Deferred<int> input;
  Task<int> task = twiceAfter(input.task(), log);
  EXPECT_EQ(log, std::vector<std::string>{"started"});
  EXPECT_FALSE(task.done());

  input.resolve(21);
  // Never from inside resolve(): the waiter is posted to the loop.
  EXPECT_EQ(log, std::vector<std::string>{"started"});
  // Only runReady resumes the waiter, which logs "resumed" and finishes with 21 doubled.
  loop.runReady();
  EXPECT_EQ(log, (std::vector<std::string>{"started", "resumed"}));
  EXPECT_TRUE(task.done());
  EXPECT_EQ(runTask(loop, task), 42);
}

Task<std::vector<int>> appendOne(Task<std::vector<int>> list) {
  std::vector<int> copy = co_await list;
  copy.push_back(1);
  co_return copy;
}

TEST_F(TaskTest, EveryAwaiterGetsItsOwnCopyBeforeOrAfterTheTaskFinished) {
  VirtualLoop loop;
  Deferred<std::vector<int>> source;
  Task<std::vector<int>> shared = source.task();
  std::vector<Task<std::vector<int>>> early;
  // Three awaiters start waiting before the result exists.
  for (int i = 0; i < 3; ++i) early.push_back(appendOne(shared));
  source.resolve({7});
  loop.runReady();
  for (const auto& task : early) EXPECT_EQ(runTask(loop, task), (std::vector<int>{7, 1}));

  // Awaiting a finished task continues at once, and again and again.
  Task<std::vector<int>> late = appendOne(shared);
  EXPECT_TRUE(late.done());
  EXPECT_EQ(runTask(loop, late), (std::vector<int>{7, 1}));
  // The shared task still holds {7}: no awaiter's push_back reached it.
  EXPECT_EQ(runTask(loop, shared), std::vector<int>{7});
}

// What an awaiter received: the text, and the copies made on the way.
Task<std::pair<std::string, int>> received(Task<testing::CopyTally> task) {
  testing::CopyTally tally = co_await std::move(task);
  co_return std::pair(tally.text, tally.copies);
}

TEST_F(TaskTest, TheLastHolderOfATaskTakesItsResultAndEveryOtherGetsACopy) {
  VirtualLoop loop;
  using Received = std::pair<std::string, int>;
  Task<testing::CopyTally> kept = readyTask(testing::CopyTally("kept"));
  // kept is passed by copy, so two handles exist while received awaits, and the result is copied
  // once.
  EXPECT_EQ(runTask(loop, received(kept)), Received("kept", 1));
  EXPECT_EQ(runTask(loop, received(kept)), Received("kept", 1));
  // Moving kept in leaves received's parameter as the only holder, so the result is moved out with
  // no copy.
  EXPECT_EQ(runTask(loop, received(std::move(kept))), Received("kept", 0));

  // A waiter left the only holder once its Deferred has gone.
  std::optional<Deferred<testing::CopyTally>> source(std::in_place);
  Task<std::pair<std::string, int>> waiter = received(source->task());
  source->resolve(testing::CopyTally("late"));
  source.reset();
  EXPECT_EQ(runTask(loop, waiter), Received("late", 0));
}

Task<void> record(Task<void> input, std::vector<int>& order, int who) {
  co_await input;
  order.push_back(who);
}

TEST_F(TaskTest, WaitersResumeInTheOrderTheyStartedWaiting) {
  VirtualLoop loop;
  Deferred<void> gate;
  std::vector<int> order;
  std::vector<Task<void>> waiters;
  // Five waiters on the same gate, started in the order 0 to 4.
  for (int who = 0; who < 5; ++who) waiters.push_back(record(gate.task(), order, who));
  gate.resolve();
  loop.runReady();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

Task<int> failAfterSleep() {
  co_await sleep(10);
  // The ApiError is thrown only after the 10 ms sleep, so it reaches the outer task once the loop
  // fires that timer.
  throw ApiError(503, "503 Service Unavailable");
}

Task<int> passOn(Task<int> inner, int& destroyed) {
  FrameGuard guard{destroyed};
  // A failure from inner skips the +1 and unwinds this frame, and the guard counts that.
  co_return co_await inner + 1;
}

TEST_F(TaskTest, AFailureCrossesSeveralAwaitsAsItsOwnKind) {
  VirtualLoop loop;
  int destroyed = 0;
  Task<int> outer = passOn(passOn(passOn(failAfterSleep(), destroyed), destroyed), destroyed);
  loop.runUntilIdle();
  ASSERT_TRUE(outer.done());
  EXPECT_EQ(destroyed, 3);  // each frame on the way unwound
  try {
    runTask(loop, outer);
    FAIL() << "no failure";
  } catch (const ApiError& error) {
    EXPECT_EQ(error.status(), 503);
    EXPECT_STREQ(error.what(), "503 Service Unavailable");
  }
}

// Where the stack stands for the caller (a coroutine's locals live in its frame).
[[gnu::noinline]] std::uintptr_t stackMark() {
  // The address of this function's own frame; kept out of line, it marks how deep the stack is at
  // the place where it is called.
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

Task<int> addOne(Task<int> previous, std::vector<std::uintptr_t>& stackMarks) {
  int value = co_await previous;
  stackMarks.push_back(stackMark());
  co_return value + 1;
}

TEST_F(TaskTest, ALongChainOfAwaitsResumesWithoutGrowingTheStack) {
  VirtualLoop loop;
  constexpr int kLinks = 100000;
  Deferred<int> start;
  std::vector<std::uintptr_t> stackMarks;
  Task<int> chain = start.task();
  // Each link awaits the one before it, so resolving start sets off 100000 resumptions in a row.
  for (int i = 0; i < kLinks; ++i) chain = addOne(chain, stackMarks);
  start.resolve(0);
  EXPECT_EQ(runTask(loop, chain), kLinks);
  ASSERT_EQ(stackMarks.size(), static_cast<std::size_t>(kLinks));
  auto [low, high] = std::minmax_element(stackMarks.begin(), stackMarks.end());
  // All marks lying within 4096 bytes shows that each link resumed at about the same depth, not
  // nested inside the previous one.
  EXPECT_LT(*high - *low, 4096u) << "each link resumed deeper on the stack";
}

Task<void> waitGuarded(Task<void> input, int& destroyed) {
  FrameGuard guard{destroyed};
  co_await input;
  // Reached only if a wait resumes after its work was dropped, which the test treats as a failure.
  ADD_FAILURE() << "resumed after its work was dropped";
}

TEST_F(TaskTest, DroppingUnfinishedWorkFreesEveryCoroutineWaitingOnIt) {
  int destroyed = 0;
  {
    VirtualLoop loop;
    // A chain waiting on a sleep that the loop will drop with its timer.
    Task<void> chain = sleep(60 * 60 * 1000);
    for (int i = 0; i < 100000; ++i) chain = waitGuarded(chain, destroyed);
    // Direct waiters of a Deferred that goes unresolved.
    {
      Deferred<void> never;
      // The detached waiters hold tasks of a Deferred that is destroyed unresolved at the end of
      // this block, which destroys their three frames.
      for (int i = 0; i < 3; ++i) waitGuarded(never.task(), destroyed).detach();
    }
    EXPECT_EQ(destroyed, 3);
    loop.runReady();
    EXPECT_FALSE(chain.done());
    // The chain still waits on its one timer.
    EXPECT_EQ(loop.pendingTimers(), 1u);
  }
  // Destroying the loop drops the timer, which frees all 100000 chained frames on top of the
  // earlier 3.
  EXPECT_EQ(destroyed, 100003);
}

TEST_F(TaskTest, AwaitingATaskWhoseWorkWasDroppedFreesTheWaiter) {
  VirtualLoop loop;
  int destroyed = 0;
  // The Deferred is destroyed inside the lambda, so the work behind orphan can never finish.
  Task<void> orphan = [] {
    Deferred<void> never;
    return never.task();
  }();
  waitGuarded(orphan, destroyed).detach();
  loop.runReady();
  // Once the loop has run, the waiter's frame is destroyed without ever resuming.
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(orphan.done());
}

TEST_F(TaskTest, ReadyAndFailedTasksAreFinishedFromTheStart) {
  VirtualLoop loop;
  Task<std::string> ready = readyTask(std::string("value"));
  Task<void> readyVoid = readyTask();
  Task<int> failed = failedTask<int>(std::make_exception_ptr(NetworkError("offline")));
  EXPECT_TRUE(ready.done() && readyVoid.done() && failed.done());
  EXPECT_EQ(runTask(loop, ready), "value");
  EXPECT_NO_THROW(runTask(loop, readyVoid));
  EXPECT_THROW(runTask(loop, failed), NetworkError);
}

TEST_F(TaskTest, ADeferredSettlesOnceAndTheFirstCallWins) {
  VirtualLoop loop;
  Deferred<int> resolvedFirst;
  resolvedFirst.resolve(1);
  // After the first resolve, the later reject and resolve change nothing.
  resolvedFirst.reject(std::make_exception_ptr(NetworkError("late")));
  resolvedFirst.resolve(2);
  EXPECT_EQ(runTask(loop, resolvedFirst.task()), 1);

  Deferred<void> rejectedFirst;
  rejectedFirst.reject(std::make_exception_ptr(NetworkError("first")));
  rejectedFirst.resolve();
  // Rejected first, the task keeps that failure despite the later resolve.
  EXPECT_THROW(runTask(loop, rejectedFirst.task()), NetworkError);
}

// The texts of the failures that reached the loop-wide handler.
void recordUnhandledFailures(std::vector<std::string>& reported) {
  setUnhandledFailureHandler(
      [&reported](std::exception_ptr failure) { reported.push_back(errorText(failure)); });
}

Task<int> failWhenOpened(Task<void> gate, std::string message) {
  co_await gate;
  throw NetworkError(message);
}

Task<int> relay(Task<int> inner) { co_return co_await inner; }

Task<void> awaitAndCatch(Task<int> task) {
  try {
    co_await task;
  } catch (const NetworkError&) {
  }
}

TEST_F(UnhandledFailureTest, ADetachedTaskReportsItsFailureOnceWhenItFails) {
  std::vector<std::string> reported;
  VirtualLoop loop;
  recordUnhandledFailures(reported);
  Deferred<void> gate;
  // Detached, with nobody awaiting it, this task's failure goes to the handler.
  failWhenOpened(gate.task(), "connection refused").detach();
  // The outer task awaits the inner one, so only the outer failure is unseen.
  Task<int> inner = failWhenOpened(gate.task(), "inner");
  relay(inner).detach();
  inner.detach();
  loop.runReady();
  // Nothing has failed yet, because the gate is still closed.
  EXPECT_TRUE(reported.empty());
  gate.resolve();
  loop.runReady();
  // The report order follows the order in which the two failing tasks began waiting on the gate.
  EXPECT_EQ(reported, (std::vector<std::string>{"connection refused", "inner"}));
}

TEST_F(UnhandledFailureTest, AFailureNobodyAwaitedIsReportedWhenItsLastHandleGoes) {
  std::vector<std::string> reported;
  VirtualLoop loop;
  recordUnhandledFailures(reported);
  Deferred<void> gate;
  std::optional<Task<int>> first = failWhenOpened(gate.task(), "timed out");
  // A second handle to the same task.
  std::optional<Task<int>> second = *first;
  gate.resolve();
  loop.runReady();
  first.reset();
  EXPECT_TRUE(reported.empty()) << "a handle that could still await it remains";
  second.reset();
  // Dropping the last handle of a failure that nobody awaited reports it exactly once.
  EXPECT_EQ(reported, std::vector<std::string>{"timed out"});
}

TEST_F(UnhandledFailureTest, AnAwaitedFailureIsNeverReported) {
  std::vector<std::string> reported;
  VirtualLoop loop;
  recordUnhandledFailures(reported);
  Deferred<void> gate;
  // Awaited while it runs, and awaited after it failed.
  awaitAndCatch(failWhenOpened(gate.task(), "while running")).detach();
  Task<int> failed = failWhenOpened(gate.task(), "after");
  gate.resolve();
  loop.runReady();
  // Awaited after it had already failed; awaitAndCatch catches the failure, so detaching the task
  // afterwards reports nothing.
  awaitAndCatch(failed).detach();
  failed.detach();
  loop.runReady();
  EXPECT_TRUE(reported.empty());
}

TEST_F(UnhandledFailureTest, AFailureWhoseWaiterIsDestroyedBeforeItResumesIsReported) {
  std::vector<std::string> reported;
  {
    VirtualLoop loop;
    recordUnhandledFailures(reported);
    Deferred<int> work;
    awaitAndCatch(work.task()).detach();
    // The rejection posts the waiter's resumption, but the waiter never gets to catch the failure,
    // so it counts as unhandled.
    work.reject(std::make_exception_ptr(NetworkError("lost")));
  }  // the loop goes with the waiter's resumption still pending
  EXPECT_EQ(reported, std::vector<std::string>{"lost"});
}

TEST_F(UnhandledFailureTest, TheDefaultHandlerWritesTheFailureToTheConsoleLog) {
  VirtualLoop loop;
  ::testing::internal::CaptureStderr();
  // No handler is set in this test, so the failure is printed as a prefixed line on stderr.
  failedTask(std::make_exception_ptr(std::runtime_error("The release checksum does not match.")))
      .detach();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Quillmark: unhandled failure: The release checksum does not match.\n");
}

// Keeps its own Deferred, to settle it itself when cancelled, hands a copy to
// its producer and awaits it.
Task<int> awaitOwn(const std::function<void(Deferred<int>)>& produce, CancelToken cancel,
                   int& destroyed) {
  FrameGuard guard{destroyed};
  Deferred<int> answer;
  // Declared after answer, the registration is destroyed before it, so the callback never touches
  // a destroyed Deferred.
  const CancelRegistration onCancel = cancel.onCancel(
      [&answer] { answer.reject(std::make_exception_ptr(CancelledError())); });
  // The producer gets a copy of the Deferred that shares the frame's own.
  produce(answer);
  // The frame's own copy keeps the Deferred alive, yet once every producer copy is gone unsettled,
  // the await fails with AbandonedError.
  co_return co_await answer;
}

TEST_F(TaskTest, AnAwaiterKeepingItsOwnDeferredFailsWhenTheProducersLetGo) {
  VirtualLoop loop;
  struct Case {
    const char* what;
    bool resolve;        // the producer resolves with 7 before it lets go
    bool dropAtOnce;     // the producer lets go before the coroutine awaits
    std::string outcome;
  };
  const Case cases[] = {
      {"resolved, then let go", true, false, "7"},
      {"let go while awaited", false, false, "abandoned"},
      {"let go before the await", false, true, "abandoned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int destroyed = 0;
    std::optional<Deferred<int>> producer;
    CancelSource cancel;
    Task<int> task = awaitOwn(
        [&](Deferred<int> answer) {
          // When dropAtOnce is set, the copy is discarded at once, so the producer lets go before
          // the await.
          if (!c.dropAtOnce) producer = std::move(answer);
        },
        cancel.token(), destroyed);
    // Another waiter on the same work hears the same.
    Task<int> plain = relay(task);
    loop.runReady();
    // With the only producer gone before the await, the task is done after the first runReady;
    // otherwise it is still waiting.
    EXPECT_EQ(task.done(), c.dropAtOnce);
    if (c.resolve) producer->resolve(7);
    producer.reset();
    loop.runReady();
    ASSERT_TRUE(task.done());
    EXPECT_EQ(destroyed, 1);
    // The task and the relay over it both see the same outcome: either 7, or an AbandonedError
    // whose message is "abandoned".
    for (const Task<int>& heard : {task, plain}) {
      try {
        EXPECT_EQ(std::to_string(runTask(loop, heard)), c.outcome);
      } catch (const AbandonedError& error) {
        EXPECT_EQ(error.what(), c.outcome);
      }
    }
  }

  // Settled by its own copy, as on cancellation, it ends as usual.
  int destroyed = 0;
  CancelSource cancel;
  std::optional<Deferred<int>> producer;
  Task<int> cancelled = awaitOwn([&](Deferred<int> answer) { producer = std::move(answer); },
                                 cancel.token(), destroyed);
  // The cancel rejects through the frame's own copy, so dropping the producer afterwards changes
  // nothing and the task fails with CancelledError.
  cancel.cancel();
  producer.reset();
  EXPECT_THROW(runTask(loop, cancelled), CancelledError);
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace quillmark
