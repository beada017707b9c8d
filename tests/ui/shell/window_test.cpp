/*
 * Tests three window helpers. revealWindow shows, unminimizes and focuses the window, waiting for
 * each step and stopping at the first failure. closeToTray installs a close listener that cancels
 * every close request and hides the window instead. startedMinimized reports whether the minimized
 * flag was given. FakeWindow completes each step on a later loop turn, so the tests can see
 * whether a helper waits between steps.
 */
#include "ui/shell/window.hpp"

#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::runTask;
using testing::VirtualLoop;

// A window that records what it was asked and can fail at one step. Each step
// completes on a later turn of the loop, as the host's do.
class FakeWindow : public AppWindow {
 public:
  Task<bool> isVisible() override { co_return false; }
  Task<void> show() override { return step("show"); }
  Task<void> hide() override { return step("hide"); }
  Task<void> minimize() override { return step("minimize"); }
  Task<void> unminimize() override { return step("unminimize"); }
  Task<void> setFocus() override { return step("focus"); }
  Task<void> close() override {
    // Goes through the same listener as a system close, so closeToTray turns this into a hide too.
    requestClose();
    return readyTask();
  }
  Task<void> onCloseRequested(CloseListener listener) override {
    closeListener = std::move(listener);
    return readyTask();
  }

  // What the system's close does: raise a request; true when it went through.
  bool requestClose() {
    CloseRequest request;
    // A listener may cancel the request; with none set, the close goes through.
    if (closeListener) closeListener(request);
    return !request.cancelled();
  }

  std::vector<std::string> calls;
  std::string failAt;
  CloseListener closeListener;

 private:
  Task<void> step(std::string name) {
    // Recorded before it completes, so even the failing step appears in calls.
    calls.push_back(name);
    Deferred<void> done;
    // Whether to fail is decided now, from failAt at the time of the call; the outcome arrives on
    // a later loop turn.
    Loop::current().post([done, fail = name == failAt, name]() mutable {
      if (fail) {
        done.reject(std::make_exception_ptr(std::runtime_error(name + " failed")));
      } else {
        done.resolve();
      }
    });
    return done.task();
  }
};

TEST(RevealWindow, ShowsUnminimizesAndFocusesStoppingAtTheFirstFailure) {
  struct Case {
    const char* failAt;
    std::vector<std::string> calls;
  };
  // Failing at the last step still records all three calls, but the reveal throws.
  const Case cases[] = {{"", {"show", "unminimize", "focus"}},
                        {"show", {"show"}},
                        {"unminimize", {"show", "unminimize"}},
                        {"focus", {"show", "unminimize", "focus"}}};
  VirtualLoop loop;
  for (const Case& c : cases) {
    FakeWindow window;
    window.failAt = c.failAt;
    if (window.failAt.empty()) {
      runTask(loop, revealWindow(window));
    } else {
      EXPECT_THROW(runTask(loop, revealWindow(window)), std::runtime_error) << c.failAt;
    }
    EXPECT_EQ(window.calls, c.calls) << c.failAt;
  }
}

TEST(RevealWindow, WaitsForEachStepBeforeTheNext) {
  VirtualLoop loop;
  FakeWindow window;
  Task<void> reveal = revealWindow(window);
  // show's completion is posted, so revealWindow has not reached unminimize yet.
  EXPECT_EQ(window.calls, std::vector<std::string>{"show"});
  // One runReady also runs the work posted while it runs, so all three steps finish.
  loop.runReady();
  EXPECT_TRUE(reveal.done());
  EXPECT_EQ(window.calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
}

TEST(CloseToTray, TurnsEveryCloseRequestIntoHiding) {
  VirtualLoop loop;
  FakeWindow window;
  EXPECT_TRUE(window.requestClose()) << "without the listener a close goes through";
  runTask(loop, closeToTray(window));
  // false, because the listener cancelled the request.
  EXPECT_FALSE(window.requestClose());
  runTask(loop, window.close());
  loop.runReady();
  // One hide for the requestClose and one for close.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"hide", "hide"}));
}

class FakeCommandLine : public ParsedCommandLine {
 public:
  FakeCommandLine(CommandLineMatches flags, bool fails) : flags_(std::move(flags)), fails_(fails) {}
  Task<CommandLineMatches> matches() override {
    if (fails_) throw CommandLineError("unexpected argument '--bogus'");
    co_return flags_;
  }

 private:
  CommandLineMatches flags_;
  bool fails_;
};

TEST(StartedMinimized, OnlyAGivenFlagCounts) {
  struct Case {
    const char* what;
    CommandLineMatches flags;
    bool fails;
    bool minimized;
  };
  // Only a true minimized entry gives true; a command line the parser refuses gives false rather
  // than throwing.
  const Case cases[] = {
      {"the flag given", {{"minimized", true}}, false, true},
      {"the flag not given", {{"minimized", false}}, false, false},
      {"no entry for the flag", {}, false, false},
      {"only other flags", {{"verbose", true}}, false, false},
      {"arguments the parser refuses", {{"minimized", true}}, true, false},
  };
  VirtualLoop loop;
  for (const Case& c : cases) {
    FakeCommandLine commandLine(c.flags, c.fails);
    EXPECT_EQ(runTask(loop, startedMinimized(commandLine)), c.minimized) << c.what;
  }
}

}  // namespace
}  // namespace quillmark
