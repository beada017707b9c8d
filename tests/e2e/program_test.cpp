// The real program on a private desktop: a virtual X screen without a window
// manager, a session bus of its own and XDG folders in a temporary home. The
// test plays the desktop's tray host and the window manager's close.
#include "tests/e2e/earlier_run.hpp"
#include "tests/e2e/program.hpp"
#include "tests/e2e/x11_display.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/host/desktop_session.hpp"
#include "tests/support/host/main_context.hpp"
#include "tests/support/host/tray_watcher.hpp"
#include "tests/support/host/web_driver.hpp"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::DesktopSession;
using testing::iterateUntil;
using testing::startProgram;
using testing::StandInWatcher;
using testing::TrayClient;
using testing::Window;
using testing::X11Display;

class ProgramTest : public ::testing::Test {
 protected:
  std::unique_ptr<ChildProcess> start(std::vector<std::string> arguments = {}) {
    return startProgram(desktop, arguments);
  }

  // The window "main" of the one running program. The waits here are only
  // upper bounds, generous for a loaded machine or a sanitizer build.
  Window mainWindow() {
    auto window = x11.waitForWindow("main", 60s);
    if (!window) throw std::runtime_error("the program made no window \"main\"");
    return *window;
  }

  // What an earlier run left: a chosen game folder and a signed-in account.
  // Nothing answers on the service root, so the account is unreachable:
  // nothing for the user to do.
  void seedChosenFolderAndToken() {
    testing::seedChosenFolder(desktop);
    testing::seedToken(desktop, "tok-e2e");
  }

  // The tray item, once the program has registered it.
  std::unique_ptr<TrayClient> trayOf(StandInWatcher& watcher) {
    std::string service = watcher.waitForItem(60s);
    if (service.empty()) throw std::runtime_error("no tray item registered");
    return std::make_unique<TrayClient>(desktop.busAddress(), service);
  }

  DesktopSession desktop;
  X11Display x11{desktop.display()};
};

TEST_F(ProgramTest, StartsWithItsFramelessWindowShownAndItsTrayIcon) {
  StandInWatcher watcher(desktop.busAddress());
  auto program = start();
  auto tray = trayOf(watcher);
  Window window = mainWindow();
  // Shown only once the page's inline script ran (under its hash) and said so.
  ASSERT_TRUE(x11.waitForViewable(window, true));

  EXPECT_EQ(tray->stringProperty("Id"), "recorder");
  // Once started, the tooltip tells the account's trouble: nobody signed in yet.
  EXPECT_TRUE(iterateUntil([&] { return tray->tooltip() == "Quillmark: not signed in"; }, 60s))
      << tray->tooltip();
  EXPECT_EQ(tray->stringProperty("ItemIsMenu"), "false");
  EXPECT_EQ(tray->menuLabels(), (std::vector<std::string>{"Open Quillmark", "Check now", "Quit"}));
  // The program's default window icon, as big-endian ARGB32.
  GVariant* pixmaps = tray->property("IconPixmap");
  ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
  gint32 width = 0, height = 0;
  GVariant* bytes = nullptr;
  g_variant_get_child(pixmaps, 0, "(ii@ay)", &width, &height, &bytes);
  EXPECT_GT(width, 0);
  EXPECT_EQ(g_variant_n_children(bytes), static_cast<gsize>(width) * static_cast<gsize>(height) * 4);
  g_variant_unref(bytes);
  g_variant_unref(pixmaps);

  auto geometry = x11.geometry(window);
  EXPECT_EQ(geometry.width, 420);
  EXPECT_EQ(geometry.height, 680);
  EXPECT_EQ(geometry.x, (1920 - 420) / 2) << "centred";
  EXPECT_EQ(geometry.y, (1080 - 680) / 2) << "centred";
  EXPECT_EQ(x11.minimumSize(window), std::make_pair(360, 480));
  EXPECT_EQ(x11.title(window), "Quillmark");
  auto motif = x11.motifHints(window);
  ASSERT_TRUE(motif.has_value());
  constexpr long kFunctionsFlag = 1, kDecorationsFlag = 2, kAllFunctions = 1, kMaximize = 16;
  EXPECT_TRUE((*motif)[0] & kDecorationsFlag);
  EXPECT_EQ((*motif)[2], 0) << "no system frame";
  EXPECT_TRUE((*motif)[0] & kFunctionsFlag);
  EXPECT_EQ((*motif)[1], kAllFunctions | kMaximize) << "everything but maximising";
  for (const std::string& state : x11.netWmState(window)) {
    EXPECT_NE(state, "_NET_WM_STATE_SKIP_TASKBAR") << "the window keeps its taskbar entry";
  }
  // The theme's background: near the bottom the night (#06070c deepening to
  // #05060a) under its faint noise; at the right, halfway down, the cool glow.
  auto channels = [](std::uint32_t pixel) {
    return std::array<int, 3>{static_cast<int>(pixel >> 16), static_cast<int>(pixel >> 8 & 0xff),
                              static_cast<int>(pixel & 0xff)};
  };
  // The page paints a while after the window shows, the more so on a busy machine.
  std::array<int, 3> night{}, glow{};
  const std::array<int, 3> kNight{0x06, 0x07, 0x0c};
  auto painted = [&] {
    night = channels(x11.pixelAt(geometry.x + 200, geometry.y + 600));
    glow = channels(x11.pixelAt(geometry.x + 410, geometry.y + 408));
    for (int i = 0; i < 3; ++i) {
      if (std::abs(night[i] - kNight[i]) > 4) return false;
    }
    return glow[2] - glow[0] >= 12;
  };
  EXPECT_TRUE(iterateUntil(painted, 30s)) << "night " << night[0] << "," << night[1] << "," << night[2]
                                          << "; blue over red in the cool glow: " << glow[2] - glow[0];
  EXPECT_TRUE(program->running());
}

TEST_F(ProgramTest, StartedMinimizedWithNothingToDoItStaysInTheTrayUntilTheIconIsClicked) {
  seedChosenFolderAndToken();
  StandInWatcher watcher(desktop.busAddress());
  auto program = start({"--minimized"});
  auto tray = trayOf(watcher);
  Window window = mainWindow();
  // The tooltip is set at the end of the start, after the window was decided.
  ASSERT_TRUE(iterateUntil([&] { return tray->tooltip() == "Quillmark: 0 uploaded"; }, 60s))
      << tray->tooltip();
  EXPECT_FALSE(x11.isViewable(window)) << "created hidden and left so";

  tray->activate();
  EXPECT_TRUE(x11.waitForViewable(window, true));
}

TEST_F(ProgramTest, StartedMinimizedWithoutAGameFolderItShowsItsWindow) {
  StandInWatcher watcher(desktop.busAddress());
  auto program = start({"--minimized"});
  Window window = mainWindow();
  EXPECT_TRUE(x11.waitForViewable(window, true)) << "the user has a folder to choose";
}

TEST_F(ProgramTest, ClosingTheWindowHidesItAndTheProgramKeepsRunning) {
  StandInWatcher watcher(desktop.busAddress());
  auto program = start();
  auto tray = trayOf(watcher);
  Window window = mainWindow();
  ASSERT_TRUE(x11.waitForViewable(window, true));

  x11.requestClose(window);
  EXPECT_TRUE(x11.waitForViewable(window, false));
  EXPECT_TRUE(program->running());
  EXPECT_TRUE(tray->present());

  tray->clickMenuItem("Open Quillmark");
  EXPECT_TRUE(x11.waitForViewable(window, true));

  // The page's own close button hides it the same way.
  auto geometry = x11.geometry(window);
  x11.movePointer(geometry.x + geometry.width - 20, geometry.y + 20);
  x11.pressButton(true);
  x11.pressButton(false);
  EXPECT_TRUE(x11.waitForViewable(window, false));
  EXPECT_TRUE(program->running());
}

TEST_F(ProgramTest, ASecondStartHandsOverExitsWithZeroAndShowsTheFirstWindow) {
  seedChosenFolderAndToken();
  StandInWatcher watcher(desktop.busAddress());
  auto first = start({"--minimized"});
  auto tray = trayOf(watcher);
  Window window = mainWindow();
  ASSERT_TRUE(iterateUntil([&] { return tray->tooltip() == "Quillmark: 0 uploaded"; }, 60s))
      << tray->tooltip();
  EXPECT_FALSE(x11.isViewable(window));

  // Even a start into the tray shows the running instance's window.
  auto second = start({"-m"});
  EXPECT_EQ(second->waitForExit(60s), 0) << second->errors();
  EXPECT_TRUE(x11.waitForViewable(window, true));
  EXPECT_EQ(x11.windowsWithRole("main").size(), 1u) << "the second start made no window";
  EXPECT_EQ(watcher.registered().size(), 1u) << "nor a tray icon";
  EXPECT_TRUE(first->running());

  // Again with the window already shown: it stays so.
  auto third = start();
  EXPECT_EQ(third->waitForExit(60s), 0) << third->errors() << "\nsignal " << third->signalled().value_or(0)
                                        << "\nfirst: " << first->errors();
  EXPECT_TRUE(x11.isViewable(window));
}

TEST_F(ProgramTest, QuitInTheTrayMenuEndsTheProgramWithZero) {
  StandInWatcher watcher(desktop.busAddress());
  auto program = start({"--minimized"});
  auto tray = trayOf(watcher);
  tray->clickMenuItem("Quit");
  EXPECT_EQ(program->waitForExit(60s), 0) << program->errors();
  EXPECT_TRUE(iterateUntil([&] { return !tray->present(); }));
}

TEST_F(ProgramTest, WithoutATrayHostTheIconRegistersWhenOneAppears) {
  auto program = start();
  Window window = mainWindow();
  ASSERT_TRUE(x11.waitForViewable(window, true)) << "no tray host is no start error";

  StandInWatcher watcher(desktop.busAddress());
  auto tray = trayOf(watcher);
  EXPECT_TRUE(iterateUntil([&] { return tray->tooltip() == "Quillmark: not signed in"; }, 60s))
      << tray->tooltip();
}

TEST_F(ProgramTest, PressingTheTitleBarMovesTheWindow) {
  StandInWatcher watcher(desktop.busAddress());
  auto program = start();
  trayOf(watcher);
  Window window = mainWindow();
  ASSERT_TRUE(x11.waitForViewable(window, true));
  auto before = x11.geometry(window);

  x11.movePointer(before.x + 150, before.y + 20);
  x11.pressButton(true);
  // The move starts once the page has told the host about the press; until
  // then the pointer's motion is the page's. Keep moving until it follows.
  int step = 0;
  EXPECT_TRUE(iterateUntil([&] {
    x11.movePointer(before.x + 150 - 300 + (++step % 2), before.y + 20 + 100);
    x11.movePointer(before.x + 150 - 300, before.y + 20 + 100);
    return x11.geometry(window).x == before.x - 300;
  }, 30s));
  x11.pressButton(false);
  auto after = x11.geometry(window);
  EXPECT_EQ(after.x, before.x - 300);
  EXPECT_EQ(after.y, before.y + 100);
}

TEST_F(ProgramTest, APageThatKeepsDyingIsLetGoAndSaidSoOnceWhileTheWindowAndTrayGoOn) {
  StandInWatcher watcher(desktop.busAddress());
  testing::WebDriver driver;
  auto program = startProgram(desktop, {}, {{"WEBKIT_INSPECTOR_SERVER", driver.inspectorAddress()}});
  auto tray = trayOf(watcher);
  Window window = mainWindow();
  ASSERT_TRUE(x11.waitForViewable(window, true));
  const std::string pageShows =
      "return document.querySelector('#step-title')?.textContent === 'Find your game'";

  // Each page dies once it shows: three deaths within the minute. (The engine
  // itself cannot survive a web process that dies while it is being started.)
  for (int death = 1; death <= 3; ++death) {
    ASSERT_TRUE(driver.resumeOnceTrue(pageShows)) << "no page after " << death - 1 << " deaths\n"
                                                  << program->errors();
    std::vector<pid_t> processes = testing::webProcessesOf(program->pid());
    ASSERT_EQ(processes.size(), 1u);
    ASSERT_EQ(::kill(processes[0], SIGKILL), 0);
  }
  const std::string reloaded = "Quillmark: the window's web process crashed; its page loads again\n";
  const std::string letGo =
      "Quillmark: the window's web process crashed, 3 times within a minute; its page is not loaded again "
      "until Quillmark starts anew\n";
  ASSERT_TRUE(iterateUntil([&] { return program->errors().find(letGo) != std::string::npos; }, 60s))
      << program->errors();
  EXPECT_FALSE(iterateUntil([&] { return !testing::webProcessesOf(program->pid()).empty(); }, 5s))
      << "no page is loaded again";

  // The core, the window and the tray go on without a page.
  EXPECT_TRUE(iterateUntil([&] { return tray->tooltip() == "Quillmark: not signed in"; }, 60s))
      << tray->tooltip();
  x11.requestClose(window);
  EXPECT_TRUE(x11.waitForViewable(window, false));
  tray->clickMenuItem("Open Quillmark");
  EXPECT_TRUE(x11.waitForViewable(window, true));
  tray->clickMenuItem("Quit");
  EXPECT_EQ(program->waitForExit(60s), 0) << program->errors();
  EXPECT_EQ(program->errors(), reloaded + reloaded + letGo);
}

}  // namespace
}  // namespace quillmark
