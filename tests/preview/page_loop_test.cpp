// A page's loop runs its work on the program's loop and takes it away with the
// page, leaving the other pages' work running.
#include "preview/page_loop.hpp"

#include "tests/support/frames_checked_test.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/async/error_text.hpp"
#include "ui/async/sleep.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::VirtualLoop;

// Notes whose loop a coroutine's steps ran on, and whether it ever ended.
Task<void> ticking(std::string name, std::vector<std::string>& log, int ticks) {
  // With ticks 2 the log gets "name 1" at 100 ms, "name 2" at 200 ms and then "name ended"; a
  // coroutine destroyed while it sleeps never logs "ended".
  for (int tick = 1; tick <= ticks; ++tick) {
    co_await sleep(100);
    log.push_back(name + " " + std::to_string(tick));
  }
  log.push_back(name + " ended");
}

class PageLoopTest : public testing::FramesCheckedTest {
 protected:
  // The program's loop that every page in a test is built on; tests move its clock with advance or
  // runUntilIdle.
  VirtualLoop program;
};

TEST_F(PageLoopTest, APageRunsItsCoroutinesOnItsOwnLoopInTheProgramsTime) {
  PageLoop page(program);
  std::vector<std::string> log;
  std::vector<const Loop*> ranOn;
  {
    PageLoop::Enter in(page);
    EXPECT_EQ(&Loop::current(), &page);
    ticking("page", log, 2).detach();
    page.post([&] { ranOn.push_back(&Loop::current()); });
    page.startTimer(150, [&] { ranOn.push_back(&Loop::current()); });
  }
  EXPECT_EQ(&Loop::current(), &program) << "current only inside its scope";
  EXPECT_EQ(page.nowMs(), program.nowMs());

  // After 100 ms only the first tick has run; the rest needs more of the program's time.
  program.advance(100);
  EXPECT_EQ(log, std::vector<std::string>{"page 1"});
  program.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"page 1", "page 2", "page ended"}));
  // The posted function and the 150 ms timer both saw the page as current, though the program's
  // loop ran them.
  EXPECT_EQ(ranOn, (std::vector<const Loop*>{&page, &page}));
}

TEST_F(PageLoopTest, APageThatGoesTakesItsPendingWorkAndSleepingCoroutinesWithItAndTheOthersRunOn) {
  std::vector<std::string> log;
  auto gone = std::make_unique<PageLoop>(program);
  PageLoop staying(program);
  int repeats = 0;
  bool postedRan = false;
  auto held = std::make_shared<int>(0);
  {
    PageLoop::Enter in(*gone);
    ticking("gone", log, 3).detach();
    // The final true makes the timer repeat; at 50 and 100 ms it fires twice before the page goes.
    gone->startTimer(50, [&repeats, held] { ++repeats; }, true);
  }
  {
    PageLoop::Enter in(staying);
    ticking("staying", log, 3).detach();
  }
  program.advance(100);
  // Work posted just before destruction must not run, and the lambda's copy of held must be freed
  // with the page.
  gone->post([&postedRan, held] { postedRan = true; });
  gone.reset();
  program.runUntilIdle();

  // gone logged only its first tick, at 100 ms, and its sleeping coroutine neither resumes nor
  // ends, while staying runs to its end.
  EXPECT_EQ(log, (std::vector<std::string>{"gone 1", "staying 1", "staying 2", "staying 3", "staying ended"}));
  EXPECT_EQ(repeats, 2) << "its timer ran while it was there, and never after";
  EXPECT_FALSE(postedRan);
  EXPECT_EQ(held.use_count(), 1) << "what its callbacks held is freed";
  // The fixture checks that the sleeping coroutine's frame is gone too.
}

TEST_F(PageLoopTest, APagesFailuresGoToItsOwnHandler) {
  std::vector<std::string> pageFailures;
  std::vector<std::string> programFailures;
  // Set outside any Enter, so it becomes the program's handler.
  setUnhandledFailureHandler([&](std::exception_ptr failure) { programFailures.push_back(errorText(failure)); });
  PageLoop page(program);
  {
    PageLoop::Enter in(page);
    // Set inside Enter, so it becomes the page's own handler and the program's handler stays as it
    // was.
    setUnhandledFailureHandler([&](std::exception_ptr failure) { pageFailures.push_back(errorText(failure)); });
    page.post([] { throw std::runtime_error("posted"); });
    page.startTimer(10, [] { throw std::runtime_error("timer"); });
  }
  program.post([] { throw std::runtime_error("the program's"); });
  program.runUntilIdle();
  // The posted failure comes before the failure from the 10 ms timer.
  EXPECT_EQ(pageFailures, (std::vector<std::string>{"posted", "timer"}));
  EXPECT_EQ(programFailures, std::vector<std::string>{"the program's"});
}

}  // namespace
}  // namespace quillmark
