#include "ui/shell/tray.hpp"

#include "ui/shell/tray_tooltip.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

class RecordingWindow : public WindowPort {
 public:
  void show() override {
    calls.push_back("show");
    if (failing) throw std::runtime_error("no display");
  }
  void hide() override { calls.push_back("hide"); }
  void minimize() override { calls.push_back("minimize"); }
  void unminimize() override { calls.push_back("unminimize"); }
  void close() override { calls.push_back("close"); }
  void setFocus() override { calls.push_back("focus"); }
  void onCloseRequested(CloseListener) override {}

  std::vector<std::string> calls;
  bool failing = false;
};

class RecordingProcess : public ProcessControl {
 public:
  void exit(int code) override { exits.push_back(code); }
  void relaunch() override { ++relaunches; }

  std::vector<int> exits;
  int relaunches = 0;
};

// Icons the host made; each records its tooltips and whether it still exists.
struct IconRecord {
  TrayIconOptions options;
  TrayPort::MouseListener onMouse;
  TrayPort::MenuListener onMenu;
  std::vector<std::string> tooltips;
  bool removed = false;
};

class FakeTrayHost : public TrayPort {
 public:
  class Icon : public TrayIcon {
   public:
    explicit Icon(IconRecord& record) : record_(record) {}
    ~Icon() override { record_.removed = true; }
    void setTooltip(const std::string& text) override { record_.tooltips.push_back(text); }

   private:
    IconRecord& record_;
  };

  std::unique_ptr<TrayIcon> createIcon(const TrayIconOptions& options, MouseListener onMouse,
                                       MenuListener onMenu) override {
    if (failing) throw std::runtime_error("no tray");
    icons.push_back(IconRecord{options, std::move(onMouse), std::move(onMenu), {}, false});
    return std::make_unique<Icon>(icons.back());
  }

  std::deque<IconRecord> icons;
  bool failing = false;
};

class CountingOwner : public TrayOwner {
 public:
  void checkNow() override { ++checks; }
  int checks = 0;
};

class TrayTest : public ::testing::Test {
 protected:
  FakeTrayHost host;
  RecordingWindow window;
  RecordingProcess process;
  CountingOwner owner;
  Tray tray{host, window, process};
};

TEST_F(TrayTest, CreatesTheIconWithItsIdTooltipAndMenu) {
  tray.createTray(owner);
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
  const std::vector<std::string> shown{"show", "unminimize", "focus"};
  tray.createTray(owner);
  for (const Case& c : cases) {
    window.calls.clear();
    host.icons[0].onMouse(c.event);
    EXPECT_EQ(window.calls, c.shows ? shown : std::vector<std::string>{}) << c.what;
  }
}

TEST_F(TrayTest, MenuItemsOpenCheckAndQuit) {
  tray.createTray(owner);
  host.icons[0].onMenu("open");
  EXPECT_EQ(window.calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
  host.icons[0].onMenu("check");
  host.icons[0].onMenu("check");
  EXPECT_EQ(owner.checks, 2);
  EXPECT_TRUE(process.exits.empty());
  host.icons[0].onMenu("quit");
  EXPECT_EQ(process.exits, std::vector<int>{0});
  EXPECT_EQ(process.relaunches, 0);
}

TEST_F(TrayTest, AFailedShowFromTheTrayIsDropped) {
  tray.createTray(owner);
  window.failing = true;
  EXPECT_NO_THROW(host.icons[0].onMouse({TrayMouseEvent::Kind::Click, MouseButton::Left, true}));
  EXPECT_NO_THROW(host.icons[0].onMenu("open"));
  EXPECT_EQ(window.calls, (std::vector<std::string>{"show", "show"}));
}

TEST_F(TrayTest, TooltipsGoToTheCurrentIconOnly) {
  tray.setTrayTooltip("before any icon");  // nothing to set, no failure
  tray.createTray(owner);
  tray.setTrayTooltip("Quillmark: 3 waiting to upload");
  tray.removeTray();
  EXPECT_TRUE(host.icons[0].removed);
  EXPECT_FALSE(tray.hasIcon());
  tray.setTrayTooltip("after removal");
  tray.removeTray();  // nothing left to remove
  EXPECT_EQ(host.icons[0].tooltips, std::vector<std::string>{"Quillmark: 3 waiting to upload"});
}

TEST_F(TrayTest, AnIconRemovedForAnInstallComesBackWithItsOwnerAndAFreshTooltip) {
  tray.createTray(owner);
  tray.setTrayTooltip("Quillmark: 12 uploaded");
  tray.removeTray();
  tray.createTray(*tray.owner());
  ASSERT_EQ(host.icons.size(), 2u);
  EXPECT_FALSE(host.icons[1].removed);
  EXPECT_EQ(host.icons[1].options.tooltip, "Quillmark");
  host.icons[1].onMenu("check");
  EXPECT_EQ(owner.checks, 1);
}

TEST_F(TrayTest, AHostThatCannotMakeTheIconFailsTheCreation) {
  host.failing = true;
  EXPECT_THROW(tray.createTray(owner), std::runtime_error);
  EXPECT_FALSE(tray.hasIcon());
  EXPECT_EQ(tray.owner(), nullptr);
}

TEST(TrayTooltip, AccountTroubleFirstThenWaitingThenUploaded) {
  struct Case {
    const char* account;
    std::int64_t queued;
    std::int64_t count;
    const char* text;
  };
  const Case cases[] = {
      {"pending", 3, 12, "Quillmark: waiting for approval"},
      {"blocked", 3, 12, "Quillmark: account blocked"},
      {"signed-out", 0, 0, "Quillmark: not signed in"},
      {"active", 3, 12, "Quillmark: 3 waiting to upload"},
      {"unreachable", 1, 0, "Quillmark: 1 waiting to upload"},
      {"checking", 0, 12, "Quillmark: 12 uploaded"},
      {"signing-in", 0, 0, "Quillmark: 0 uploaded"},
      {"active", 0, 1234567, "Quillmark: 1234567 uploaded"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trayTooltip(c.account, c.queued, c.count), c.text) << c.account << " " << c.queued;
  }
}

}  // namespace
}  // namespace quillmark
