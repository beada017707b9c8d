/*
 * Tests whenAll over tasks taken from Deferred objects that the test resolves or rejects by hand.
 * The combined task gives its results in list order no matter which part finishes first. It waits
 * for every part before it fails, and it then rethrows the failure that comes first by list
 * position, not the one that happened first. An empty list makes a task that is finished at once.
 */
#include "ui/async/when_all.hpp"

#include "tests/support/frames_checked_test.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/service/errors.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::runTask;
using testing::VirtualLoop;
using WhenAllTest = testing::FramesCheckedTest;

TEST_F(WhenAllTest, GivesTheResultsInListOrderWhateverOrderTheyFinishIn) {
  VirtualLoop loop;
  std::vector<Deferred<std::string>> parts(3);
  Task<std::vector<std::string>> all =
      whenAll(std::vector<Task<std::string>>{parts[0].task(), parts[1].task(), parts[2].task()});
  parts[2].resolve("c");
  parts[0].resolve("a");
  // Two of the three parts have finished, so the combined task must still wait.
  loop.runReady();
  EXPECT_FALSE(all.done());
  parts[1].resolve("b");
  // The parts were resolved c, a, b, but the results come back in list order.
  EXPECT_EQ(runTask(loop, all), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(WhenAllTest, WaitsForAllThenRethrowsTheFirstFailureInListOrder) {
  VirtualLoop loop;
  std::vector<Deferred<void>> parts(3);
  Task<void> all = whenAll(std::vector<Task<void>>{parts[0].task(), parts[1].task(), parts[2].task()});
  parts[2].reject(std::make_exception_ptr(NetworkError("third failed first")));
  // The third part failed first in time, but the second part is earlier in the list.
  parts[1].reject(std::make_exception_ptr(ApiError(500, "second")));
  loop.runReady();
  // Both failures are already in, yet the combined task waits for part 0.
  EXPECT_FALSE(all.done()) << "the first one still runs";
  parts[0].resolve();
  try {
    runTask(loop, all);
    FAIL() << "no failure";
  } catch (const ApiError& error) {
    EXPECT_STREQ(error.what(), "second");
  }
}

TEST_F(WhenAllTest, OfNothingIsFinishedAtOnce) {
  // No loop run is needed; both kinds are done on construction.
  Task<std::vector<int>> all = whenAll(std::vector<Task<int>>{});
  Task<void> allVoid = whenAll(std::vector<Task<void>>{});
  EXPECT_TRUE(all.done());
  EXPECT_TRUE(allVoid.done());
}

}  // namespace
}  // namespace quillmark
