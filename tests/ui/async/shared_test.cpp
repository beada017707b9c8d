/*
 * Tests Shared<T>, which lets callers share a single run of an operation. run() calls the start
 * function only when no run is in progress, and otherwise hands back a task for the run already
 * going. Operation counts its starts and keeps one Deferred per start, so each test settles runs
 * by hand, and awaitRun turns a result or a NetworkError into text. A run is cleared when it
 * finishes, fails, loses its work or ends inside its own start, so the next call starts anew.
 */
#include "ui/async/shared.hpp"

#include "tests/support/frames_checked_test.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/service/errors.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::runTask;
using testing::VirtualLoop;
using SharedTest = testing::FramesCheckedTest;

// An operation whose every start is counted and finished by the test.
struct Operation {
  int starts = 0;
  // One Deferred per start, in start order, so runs[0] settles the first run.
  std::vector<Deferred<std::string>> runs;

  std::function<Task<std::string>()> start() {
    // The function captures this, so the Operation must outlive every run it starts.
    return [this] {
      ++starts;
      runs.emplace_back();
      return runs.back().task();
    };
  }
};

Task<std::string> awaitRun(Task<std::string> run) {
  try {
    co_return "got " + co_await run;
  } catch (const NetworkError& error) {
    co_return std::string("failed: ") + error.what();
  }
}

TEST_F(SharedTest, CallersWhileItRunsShareOneRunAndOneResult) {
  VirtualLoop loop;
  Shared<std::string> check;
  Operation operation;
  std::vector<Task<std::string>> callers;
  // Four calls made while the run is going start the operation only once.
  for (int i = 0; i < 4; ++i) callers.push_back(awaitRun(check.run(operation.start())));
  EXPECT_EQ(operation.starts, 1);
  EXPECT_TRUE(check.running());

  operation.runs[0].resolve("1.2.0");
  // The run ends and its callers resume through the loop, not inside resolve(), hence runReady
  // before the check.
  loop.runReady();
  EXPECT_FALSE(check.running());
  for (const auto& caller : callers) EXPECT_EQ(runTask(loop, caller), "got 1.2.0");
}

TEST_F(SharedTest, ClearsHoweverTheRunEndsAndTheNextCallStartsAnew) {
  VirtualLoop loop;
  Shared<std::string> check;
  Operation operation;
  Task<std::string> first = awaitRun(check.run(operation.start()));
  Task<std::string> second = awaitRun(check.run(operation.start()));
  // Both callers share the failed run, so both see the same failure text.
  operation.runs[0].reject(std::make_exception_ptr(NetworkError("offline")));
  loop.runReady();
  EXPECT_FALSE(check.running());
  EXPECT_EQ(runTask(loop, first), "failed: offline");
  EXPECT_EQ(runTask(loop, second), "failed: offline");

  // Now that the failure has cleared the run, a new call starts the operation a second time and
  // waits on runs[1].
  Task<std::string> third = awaitRun(check.run(operation.start()));
  EXPECT_EQ(operation.starts, 2);
  operation.runs[1].resolve("1.3.0");
  EXPECT_EQ(runTask(loop, third), "got 1.3.0");
}

// Awaits a run, then asks for another one at once.
Task<int> runTwice(Shared<std::string>& check, std::function<Task<std::string>()> start) {
  co_await check.run(start);
  // Called just as the awaiter of the first run resumes; run() must already see that run as ended
  // and start a new one.
  co_await check.run(start);
  co_return 2;
}

TEST_F(SharedTest, AnAwaiterOfTheEndedRunCanStartTheNextOne) {
  VirtualLoop loop;
  Shared<std::string> check;
  Operation operation;
  Task<int> caller = runTwice(check, operation.start());
  operation.runs[0].resolve("first");
  loop.runReady();
  EXPECT_EQ(operation.starts, 2) << "the second call got the ended run";
  operation.runs[1].resolve("second");
  EXPECT_EQ(runTask(loop, caller), 2);
}

TEST_F(SharedTest, ARunWhoseWorkIsDroppedClearsAndTheNextCallStartsAnew) {
  VirtualLoop loop;
  Shared<std::string> check;
  Operation operation;
  Task<std::string> abandoned = check.run(operation.start());
  // Destroying the only Deferred leaves the run with no way to finish; Shared clears it even
  // though the task it returned never finishes.
  operation.runs.clear();  // its work can never finish now
  EXPECT_FALSE(check.running());
  EXPECT_FALSE(abandoned.done());

  Task<std::string> next = awaitRun(check.run(operation.start()));
  ASSERT_EQ(operation.starts, 2);
  // clear() removed the first entry, so the second start's Deferred now sits at index 0.
  operation.runs[0].resolve("1.4.0");
  EXPECT_EQ(runTask(loop, next), "got 1.4.0");
}

TEST_F(SharedTest, ARunThatEndsWithinItsStartIsNotKept) {
  VirtualLoop loop;
  Shared<void> save;
  int starts = 0;
  auto start = [&] {
    ++starts;
    // readyTask is finished before run() returns, so nothing is left running to share.
    return readyTask();
  };
  Task<void> first = save.run(start);
  EXPECT_TRUE(first.done());
  EXPECT_FALSE(save.running());
  Task<void> second = save.run(start);
  EXPECT_EQ(starts, 2);
}

TEST_F(SharedTest, ARunOutlivesItsSharedAndStillDeliversItsResult) {
  VirtualLoop loop;
  Operation operation;
  // The Shared is destroyed when the lambda returns, while its run is still pending.
  Task<std::string> caller = [&operation] {
    Shared<std::string> check;
    return awaitRun(check.run(operation.start()));
  }();
  operation.runs[0].resolve("late");
  EXPECT_EQ(runTask(loop, caller), "got late");
}

}  // namespace
}  // namespace quillmark
