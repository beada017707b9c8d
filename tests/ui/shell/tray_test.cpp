/*
 * Tests Tray, which creates one notification-area icon through the NotificationArea host and
 * routes its events: a left-button release or any double click reveals the window, the check item
 * calls the owner's checkNow, and quit exits the process with code 0. The fakes record what
 * reaches the host, the window and the process. IconRecord keeps each icon's options, listeners
 * and tooltips, so a test can fire the listeners directly. Tooltips go only to the icon the tray
 * holds now, removal drops that icon at once, and the owner is kept so the icon can be created
 * again.
 */
#include "ui/shell/tray.hpp"

#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::runTask;
using testing::VirtualLoop;

class RecordingWindow : public AppWindow {
 public:
  Task<bool> isVisible() override { co_return false; }
  // show is recorded before it can throw, so a failed show still appears in calls.
  Task<void> show() override {
    calls.push_back("show");
    if (failing) throw std::runtime_error("no display");
    co_return;
  }
  Task<void> hide() override { return record("hide"); }
  Task<void> minimize() override { return record("minimize"); }
  Task<void> unminimize() override { return record("unminimize"); }
  Task<void> setFocus() override { return record("focus"); }
  Task<void> close() override { return record("close"); }
  Task<void> onCloseRequested(CloseListener) override { return readyTask(); }

  std::vector<std::string> calls;
  bool failing = false;

 private:
  // Every call except show completes at once and never fails.
  Task<void> record(std::string call) {
    calls.push_back(std::move(call));
    return readyTask();
  }
};

class RecordingProcess : public ProcessControl {
 public:
  Task<void> exit(int code) override {
    exits.push_back(code);
    return readyTask();
  }
  Task<void> relaunch() override {
    ++relaunches;
    return readyTask();
  }

  std::vector<int> exits;
  int relaunches = 0;
};

// What the host made of each icon: its options, its listeners, its tooltips.
struct IconRecord {
  TrayIconOptions options;
  NotificationArea::MouseListener onMouse;
  NotificationArea::MenuListener onMenu;
  std::vector<std::string> tooltips;
  bool removed = false;
  bool destroyed = false;
};

class FakeTrayHost : public NotificationArea {
 public:
  class Icon : public TrayIcon {
   public:
    Icon(IconRecord& record, bool failsRemoval) : record_(record), failsRemoval_(failsRemoval) {}
    // Runs when the last shared_ptr to the icon is released, so destroyed shows whether anything
    // still holds it.
    ~Icon() override { record_.destroyed = true; }
    Task<void> setTooltip(std::string text) override {
      record_.tooltips.push_back(std::move(text));
      return readyTask();
    }
    Task<void> remove() override {
      // Marked before the throw, so a failed removal still shows as attempted.
      record_.removed = true;
      if (failsRemoval_) throw std::runtime_error("the tray host is gone");
      co_return;
    }

   private:
    IconRecord& record_;
    bool failsRemoval_;
  };

  Task<std::shared_ptr<TrayIcon>> createIcon(TrayIconOptions options, MouseListener onMouse,
                                             MenuListener onMenu) override {
    // Fails before any record is added, so icons stays empty.
    if (failing) throw std::runtime_error("no tray");
    icons.push_back(
        IconRecord{std::move(options), std::move(onMouse), std::move(onMenu), {}, false, false});
    // icons is a deque, so the reference this icon keeps stays valid as later icons are pushed
    // back.
    co_return std::make_shared<Icon>(icons.back(), failsRemoval);
  }

  std::deque<IconRecord> icons;
  bool failing = false;
  bool failsRemoval = false;
};

class CountingOwner : public TrayOwner {
 public:
  void checkNow() override { ++checks; }
  int checks = 0;
};

class TrayTest : public ::testing::Test {
 protected:
  std::vector<std::string> unhandled;
  VirtualLoop loop;
  FakeTrayHost host;
  RecordingWindow window;
  RecordingProcess process;
  CountingOwner owner;
  // Declared after host, window and process, so it is destroyed before them.
  Tray tray{host, window, process};
  // The calls one reveal makes, in order.
  const std::vector<std::string> shown{"show", "unminimize", "focus"};
};

TEST_F(TrayTest, CreatesTheIconWithItsIdTooltipAndMenu) {
  runTask(loop, tray.createTray(owner));
  ASSERT_EQ(host.icons.size(), 1u);
  const TrayIconOptions& options = host.icons[0].options;
  EXPECT_EQ(options.id, "recorder");
  EXPECT_EQ(options.tooltip, "Quillmark");
  EXPECT_FALSE(options.menuOnLeftClick);
  std::vector<std::pair<std::string, std::string>> menu;
  for (auto& item : options.menu) menu.emplace_back(item.id, item.text);
  EXPECT_EQ(menu, (std::vector<std::pair<std::string, std::string>>{
                      {"open", "Open Quillmark"}, {"check", "Check now"}, {"quit", "Quit"}}));
  EXPECT_TRUE(tray.hasIcon());
  EXPECT_EQ(tray.owner(), &owner);
}

TEST_F(TrayTest, ALeftReleaseOrADoubleClickShowsTheWindowAndNothingElseDoes) {
  using Kind = TrayMouseEvent::Kind;
  struct Case {
    const char* what;
    TrayMouseEvent event;
    bool shows;
  };
  const Case cases[] = {
      {"left button released", {Kind::Click, MouseButton::Left, true}, true},
      {"left button pressed", {Kind::Click, MouseButton::Left, false}, false},
      {"right button released", {Kind::Click, MouseButton::Right, true}, false},
      {"middle button released", {Kind::Click, MouseButton::Middle, true}, false},
      {"double click, left", {Kind::DoubleClick, MouseButton::Left, true}, true},
      {"double click, right", {Kind::DoubleClick, MouseButton::Right, true}, true},
      {"pointer entering", {Kind::Enter, MouseButton::Left, true}, false},
      {"pointer moving", {Kind::Move, MouseButton::Left, true}, false},
      {"pointer leaving", {Kind::Leave, MouseButton::Left, true}, false},
  };
  runTask(loop, tray.createTray(owner));
  for (const Case& c : cases) {
    window.calls.clear();
    host.icons[0].onMouse(c.event);
    // Lets any reveal the event started finish before the calls are compared.
    loop.runReady();
    EXPECT_EQ(window.calls, c.shows ? shown : std::vector<std::string>{}) << c.what;
  }
}

TEST_F(TrayTest, MenuItemsOpenCheckAndQuit) {
  runTask(loop, tray.createTray(owner));
  host.icons[0].onMenu("open");
  loop.runReady();
  EXPECT_EQ(window.calls, shown);
  host.icons[0].onMenu("check");
  host.icons[0].onMenu("check");
  // checkNow is called at once, with no turn of the loop.
  EXPECT_EQ(owner.checks, 2);
  EXPECT_TRUE(process.exits.empty());
  host.icons[0].onMenu("quit");
  loop.runReady();
  // Quit exits with code 0 and never relaunches.
  EXPECT_EQ(process.exits, std::vector<int>{0});
  EXPECT_EQ(process.relaunches, 0);
}

TEST_F(TrayTest, AFailedShowFromTheTrayStopsThereAndGoesToTheConsoleOnly) {
  setUnhandledFailureHandler([this](std::exception_ptr failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      unhandled.push_back(e.what());
    }
  });
  runTask(loop, tray.createTray(owner));
  window.failing = true;
  host.icons[0].onMouse({TrayMouseEvent::Kind::Click, MouseButton::Left, true});
  host.icons[0].onMenu("open");
  loop.runReady();
  // Each failed show ends its reveal, so neither unminimize nor focus follows.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"show", "show"}));
  // The failure reaches only the unhandled-failure handler; neither the listener call nor runReady
  // throws.
  EXPECT_EQ(unhandled, (std::vector<std::string>{"no display", "no display"}));
}

TEST_F(TrayTest, TooltipsGoToTheCurrentIconOnly) {
  // With no icon yet, this call does nothing and does not fail.
  runTask(loop, tray.setTrayTooltip("before any icon"));  // nothing to set, no failure
  runTask(loop, tray.createTray(owner));
  runTask(loop, tray.setTrayTooltip("Quillmark: 3 waiting to upload"));
  runTask(loop, tray.removeTray());
  EXPECT_TRUE(host.icons[0].removed);
  EXPECT_FALSE(tray.hasIcon());
  runTask(loop, tray.setTrayTooltip("after removal"));
  runTask(loop, tray.removeTray());  // nothing left to remove
  // Only the tooltip set while the icon was current reached it; the icon's first tooltip is in its
  // options.
  EXPECT_EQ(host.icons[0].tooltips, std::vector<std::string>{"Quillmark: 3 waiting to upload"});
}

TEST_F(TrayTest, RemovalIsNotCurrentFromItsStartAndAFailedRemovalIsIgnored) {
  runTask(loop, tray.createTray(owner));
  // After the clear, the next icon is at index 0.
  host.icons.clear();
  // Set before creation because each icon copies the flag when it is made.
  host.failsRemoval = true;
  runTask(loop, tray.createTray(owner));
  Task<void> removal = tray.removeTray();
  EXPECT_FALSE(tray.hasIcon()) << "a tooltip set during the removal finds no icon";
  // The removal's failure is swallowed, and removed shows that it was attempted.
  EXPECT_NO_THROW(runTask(loop, std::move(removal)));
  EXPECT_TRUE(host.icons[0].removed);
}

TEST_F(TrayTest, AnIconRemovedForAnInstallComesBackWithItsOwnerAndTheFirstTooltip) {
  runTask(loop, tray.createTray(owner));
  runTask(loop, tray.setTrayTooltip("Quillmark: 12 uploaded"));
  runTask(loop, tray.removeTray());
  // The owner survives removeTray, so the icon can be created again with it.
  runTask(loop, tray.createTray(*tray.owner()));
  ASSERT_EQ(host.icons.size(), 2u);
  EXPECT_FALSE(host.icons[1].removed);
  // A new icon starts with the default tooltip, not the last one set.
  EXPECT_EQ(host.icons[1].options.tooltip, "Quillmark");
  host.icons[1].onMenu("check");
  EXPECT_EQ(owner.checks, 1);
}

// The icon's listeners call the tray, so nothing may keep the icon once the
// tray is gone.
TEST_F(TrayTest, TheIconGoesWithTheTray) {
  {
    // When this block ends, the tray's icon is destroyed with it, so nothing else keeps the icon
    // alive.
    Tray shortLived{host, window, process};
    runTask(loop, shortLived.createTray(owner));
    ASSERT_FALSE(host.icons[0].destroyed);
  }
  EXPECT_TRUE(host.icons[0].destroyed);
}

TEST_F(TrayTest, AHostThatCannotMakeTheIconFailsTheCreation) {
  host.failing = true;
  // The host's failure comes out of createTray, and the tray keeps neither an icon nor the owner.
  EXPECT_THROW(runTask(loop, tray.createTray(owner)), std::runtime_error);
  EXPECT_FALSE(tray.hasIcon());
  EXPECT_EQ(tray.owner(), nullptr);
}

}  // namespace
}  // namespace quillmark
