/*
 * Tests appInstallHold, which returns the first reason to hold an app install, in the order
 * Upload, Addon, SignIn, Window, and asks whether the window is visible only when no earlier
 * reason holds. It also tests windowVisible, which answers that question for a window pointer that
 * may be null.
 */
#include "ui/shell/install_hold.hpp"

#include "tests/support/fake_ports.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::FakeWindow;
using testing::runTask;
using testing::VirtualLoop;

TEST(AppInstallHold, GivesTheFirstReasonAndAsksTheWindowOnlyWhenNothingElseHolds) {
  struct Case {
    InstallQuiet quiet;
    bool visible;
    std::optional<InstallHold> hold;
    bool windowAsked;
  };
  const Case cases[] = {
      {{false, true, true, false}, true, InstallHold::Upload, false},
      {{true, true, true, false}, true, InstallHold::Addon, false},
      {{true, false, true, false}, true, InstallHold::SignIn, false},
      {{true, false, false, false}, true, InstallHold::Window, true},
      {{true, false, false, false}, false, std::nullopt, true},
      {{true, false, false, true}, true, std::nullopt, false},  // a chosen folder holds nothing
  };
  VirtualLoop loop;
  for (const Case& c : cases) {
    bool asked = false;
    auto visible = [&] {
      asked = true;
      return readyTask(c.visible);
    };
    // The Window hold comes only when the callback reports the window visible; a hidden window
    // gives no hold.
    EXPECT_EQ(runTask(loop, appInstallHold(c.quiet, visible)), c.hold);
    EXPECT_EQ(asked, c.windowAsked);
  }
}

TEST(WindowVisible, FalseWithoutAWindowTrueWhenAskingFails) {
  VirtualLoop loop;
  EXPECT_FALSE(runTask(loop, windowVisible(nullptr)));
  FakeWindow window;
  window.visible = true;
  EXPECT_TRUE(runTask(loop, windowVisible(&window)));
  window.visible = false;
  EXPECT_FALSE(runTask(loop, windowVisible(&window)));
  // A failed query gives true, the same answer as a visible window.
  window.failure = "no display";
  EXPECT_TRUE(runTask(loop, windowVisible(&window)));
}

}  // namespace
}  // namespace quillmark
