/*
 * Tests the title bar's markup and how its two buttons reach the window. RecordingControls logs
 * each minimize or close call and can be told to throw. WithTitleBar mounts a TitleBar under an
 * app-root so a Screen can render it and dispatch its actions. The fixture's press finds a button
 * by role and accessible name, dispatches its data-action and drains the loop. The last two tests
 * exercise TitleBarActions alone: its default reporter writes to stderr, and with NoWindowControls
 * nothing is logged.
 */
#include "ui/screens/title_bar.hpp"

#include "tests/support/node_query.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/screens/screen.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::runTask;
using testing::VirtualLoop;

// Each call's name is recorded before it may throw, so a refused call still appears in calls.
class RecordingControls final : public WindowControls {
 public:
  Task<void> minimize() override { return record("minimize"); }
  Task<void> close() override { return record("close"); }

  std::vector<std::string> calls;
  bool failing = false;

 private:
  Task<void> record(std::string call) {
    calls.push_back(call);
    // The message "<call> refused" is what the reporter and stderr tests expect verbatim.
    if (failing) throw std::runtime_error(call + " refused");
    co_return;
  }
};

class WithTitleBar final : public Component {
 public:
  explicit WithTitleBar(TitleBarActions& actions) : bar(actions) {}
  // The bar is the only child, under the key "title-bar".
  Node render(RenderContext& context) override { return el("app-root", {}, {context.child("title-bar", bar)}); }
  TitleBar bar;
};

class TitleBarTest : public ::testing::Test {
 protected:
  // ASSERT inside this void helper returns only from the helper; the calling test goes on running.
  void press(const std::string& label) {
    const Node& button = queryOne(screen.tree(), {.role = "button", .name = label});
    // The button carries its action name in data-action, and the dispatch payload is empty.
    ASSERT_TRUE(screen.dispatch(std::string(*button.attribute("data-action")), ""));
    // Running ready work lets the action's task reach the controls and, on failure, the reporter
    // before the caller checks them.
    loop.runReady();
  }

  VirtualLoop loop;
  RecordingControls controls;
  std::vector<std::string> reported;
  // Members are built in declaration order. The actions need controls and reported to exist, root
  // needs actions, and screen needs root.
  TitleBarActions actions{controls, [this](const std::string& error) { reported.push_back(error); }};
  WithTitleBar root{actions};
  Screen screen{root, [](const std::string&) {}};
};

TEST_F(TitleBarTest, TheBarIsTheDragRegionWithTheCrestTheWordMarkAndTwoButtons) {
  // The tree exists only after render, so every markup query must come after it.
  screen.render();
  const Node& bar = queryOne(screen.tree(), {.tag = "app-title-bar"});
  EXPECT_TRUE(bar.hasAttribute("data-drag-region"));
  const Node& crest = queryOne(bar, {.tag = "img"});
  EXPECT_EQ(crest.attribute("src"), "crest.png");
  EXPECT_EQ(crest.attribute("srcset"), "crest.png 1x, crest-2x.png 2x");
  // The crest has an empty alt and draggable false, so it is skipped by readers and does not start
  // an image drag inside the drag region.
  EXPECT_EQ(crest.attribute("alt"), "");
  EXPECT_EQ(crest.attribute("width"), "26");
  EXPECT_EQ(crest.attribute("height"), "26");
  EXPECT_EQ(crest.attribute("draggable"), "false");
  EXPECT_EQ(queryOne(bar, {.tag = "h1"}).textContent(), "Quillmark");

  const Node& minimise = queryOne(bar, {.role = "button", .name = "Minimise"});
  EXPECT_EQ(minimise.attribute("title"), "Minimise");
  EXPECT_EQ(minimise.attribute("type"), "button");
  EXPECT_TRUE(queryOne(minimise, {.tag = "i"}).hasClass("ph-minus"));
  EXPECT_TRUE(queryOne(minimise, {.tag = "i"}).hasClass("ph-bold"));
  const Node& close = queryOne(bar, {.role = "button", .name = "Close to the tray"});
  EXPECT_EQ(close.attribute("title"), "Close (Quillmark keeps running in the tray)");
  EXPECT_EQ(close.attribute("type"), "button");
  EXPECT_TRUE(queryOne(close, {.tag = "i"}).hasClass("ph-x"));
  // In document order: crest, word mark, minimise, close.
  ASSERT_EQ(bar.children().size(), 4u);
  // Comparing addresses shows the queried buttons are these exact children and not look-alikes
  // elsewhere.
  EXPECT_EQ(&bar.children()[2], &minimise);
  EXPECT_EQ(&bar.children()[3], &close);
}

TEST_F(TitleBarTest, TheButtonsCallTheWindowControlsAndFailuresOnlyReachTheReporter) {
  screen.render();
  press("Minimise");
  press("Close to the tray");
  EXPECT_EQ(controls.calls, (std::vector<std::string>{"minimize", "close"}));
  EXPECT_TRUE(reported.empty());

  // From here each call throws. Pressing close before minimise shows that reports arrive in press
  // order.
  controls.failing = true;
  press("Close to the tray");
  press("Minimise");
  EXPECT_EQ(reported, (std::vector<std::string>{"close refused", "minimize refused"}));
}

TEST(TitleBarActionsTest, TheDefaultReporterWritesAWindowWarningToTheConsole) {
  VirtualLoop loop;
  RecordingControls controls;
  controls.failing = true;
  // Built without a reporter, it takes the default one, which prefixes the error with "Quillmark
  // window: " on stderr.
  TitleBarActions actions(controls);
  ::testing::internal::CaptureStderr();
  runTask(loop, actions.minimize());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Quillmark window: minimize refused\n");
}

TEST(TitleBarActionsTest, OutsideTheHostTheButtonsDoNothingAndLogNothing) {
  VirtualLoop loop;
  // These controls do nothing, so both actions finish with no failure to report.
  NoWindowControls controls;
  TitleBarActions actions(controls);
  ::testing::internal::CaptureStderr();
  runTask(loop, actions.minimize());
  runTask(loop, actions.close());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace quillmark
