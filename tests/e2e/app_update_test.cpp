// The program's own update, end to end: the real program installed into a
// folder of its own, signed in and with a game folder, against the development
// service on the service root. The feed then offers a later build of the
// program. The program downloads it, checks its signature, installs it over
// its own executable file once nothing holds the install, and starts again;
// the new start is the later build and says that the update took. The page
// is read through WebDriver, attached to each start's remote inspector.
#include "quillmark/build_settings.hpp"
#include "tests/devservice/testing/running_service.hpp"
#include "tests/e2e/earlier_run.hpp"
#include "tests/e2e/private_network.hpp"
#include "tests/e2e/program.hpp"
#include "tests/e2e/x11_display.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/host/desktop_session.hpp"
#include "tests/support/host/main_context.hpp"
#include "tests/support/host/tray_watcher.hpp"
#include "tests/support/host/web_driver.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/text/iso_time.hpp"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillmark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using devservice::testing::RunningService;
using testing::ChildProcess;
using testing::DesktopSession;
using testing::iterateUntil;
using testing::serviceOnTheBuildsRoot;
using testing::readAll;
using testing::StandInWatcher;
using testing::TrayClient;

const std::string kCurrent(build::kVersion);
const std::string kNext = QUILLMARK_NEXT_VERSION;

// The process other than `old` that runs the executable file `path`, or -1.
pid_t processRunning(const std::string& path, pid_t old) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    fs::path executable = fs::read_symlink(entry.path() / "exe", error);
    pid_t pid = std::stoi(name);
    if (!error && executable == path && pid != old) return pid;
  }
  return -1;
}

class AppUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(testing::privateNetworkProblem(), "") << "the test needs the service root's port";
    service = serviceOnTheBuildsRoot();
    fs::copy_file(std::string(QUILLMARK_BIN_DIR) + "/quillmark", installed);
    folder = testing::seedChosenFolder(desktop);
    testing::seedToken(desktop, service->signedIn().token);
  }

  std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments) {
    return testing::startProgramAt(installed, desktop, arguments,
                                   {{"WEBKIT_INSPECTOR_SERVER", driver.inspectorAddress()}});
  }

  std::unique_ptr<TrayClient> trayItem(StandInWatcher& watcher, std::size_t nth) {
    if (!iterateUntil([&] { return watcher.registered().size() >= nth; }, 120s)) return nullptr;
    return std::make_unique<TrayClient>(desktop.busAddress(), watcher.registered()[nth - 1]);
  }

  // Started and settled: signed in, nothing waiting to upload, the addon
  // installed, so that nothing holds an install.
  void waitUntilSettled(TrayClient& tray) {
    ASSERT_TRUE(iterateUntil([&] { return tray.tooltip() == "Quillmark: 0 uploaded"; }, 120s))
        << tray.tooltip();
    ASSERT_TRUE(iterateUntil(
        [&] { return fs::exists(folder + "/Interface/AddOns/Quillmark/Quillmark.toc"); }, 120s));
  }

  void publishLaterBuild() {
    std::string package = readAll(std::string(QUILLMARK_BIN_DIR) + "/quillmark-next");
    ASSERT_FALSE(package.empty());
    devservice::ServiceState& state = service->service().state();
    state.publishApp(devservice::makeAppRelease(kNext, "", package, "", state.options.signingKey,
                                                isoTime(state.nowMs())));
  }

  // The footer's lines, once it shows the client's version `version`: the
  // app update line, when there is one, and the version line. A new start
  // has the first one's environment, so its remote inspector takes the same
  // address; the first start gives it up as it ends, just after starting it.
  std::vector<std::string> footerOnceItShows(const std::string& version) {
    driver.startSession();
    std::vector<std::string> lines;
    bool shown = iterateUntil([&] {
      lines = driver
                  .execute("return Array.from(document.querySelectorAll('footer.app-foot p'), "
                           "p => p.textContent)")
                  .get<std::vector<std::string>>();
      return !lines.empty() && lines.back().starts_with("Quillmark client " + version + " ");
    }, 120s);
    EXPECT_TRUE(shown) << (lines.empty() ? "no footer" : lines.back());
    return lines;
  }

  // The versions the program named in its requests to the service.
  std::set<std::string> versionsSeen() {
    std::set<std::string> versions;
    for (const auto& request : service->control("GET", "/control/requests")) {
      const auto& headers = request["headers"];
      if (headers.contains("X-Quillmark-App")) versions.insert(headers["X-Quillmark-App"]);
    }
    return versions;
  }

  // Waits for the install and the new start: the old process ends with 0,
  // the installed file is the later build, and a new process runs it.
  void expectInstalledAndStartedAgain(ChildProcess& program) {
    EXPECT_EQ(program.waitForExit(180s), 0) << program.errors();
    EXPECT_EQ(readAll(installed), readAll(std::string(QUILLMARK_BIN_DIR) + "/quillmark-next"))
        << "the installed file is not the later build";
    // The new start stays in the first one's process group, so it goes with
    // the first one's object.
    EXPECT_TRUE(iterateUntil([&] { return processRunning(installed, program.pid()) > 0; }, 60s))
        << "the program did not start again";
  }

  DesktopSession desktop;
  testing::X11Display x11{desktop.display()};
  testing::TempDir installFolder;
  const std::string installed = installFolder.path() + "/quillmark";
  std::unique_ptr<RunningService> service;
  testing::WebDriver driver;
  std::string folder;
};

TEST_F(AppUpdateTest, AReleaseEventBringsTheLaterBuildWhileTheProgramSitsInTheTray) {
  StandInWatcher watcher(desktop.busAddress());
  auto program = start({"--minimized"});
  auto tray = trayItem(watcher, 1);
  ASSERT_NE(tray, nullptr) << program->errors();
  waitUntilSettled(*tray);
  EXPECT_EQ(versionsSeen(), std::set<std::string>{kCurrent});
  EXPECT_EQ(footerOnceItShows(kCurrent).size(), 1u) << "no app update line while up to date";

  publishLaterBuild();  // tells the program's event stream
  expectInstalledAndStartedAgain(*program);
  EXPECT_EQ(footerOnceItShows(kNext),
            (std::vector<std::string>{"Updated to " + kNext + ".",
                                      "Quillmark client " + kNext + " · Help and support on Discord"}));
  // The new start read the install's marker and let it go.
  std::string settings = testing::dataFolder(desktop) + "/recorder.json";
  EXPECT_TRUE(iterateUntil(
      [&] { return readAll(settings).find("appUpdateInstalling") == std::string::npos; }, 30s))
      << readAll(settings);

  auto again = trayItem(watcher, 2);
  ASSERT_NE(again, nullptr) << program->errors();
  EXPECT_TRUE(iterateUntil([&] { return again->tooltip() == "Quillmark: 0 uploaded"; }, 120s))
      << again->tooltip();
  EXPECT_TRUE(versionsSeen().contains(kNext));
  auto window = x11.waitForWindow("main", 60s);
  ASSERT_TRUE(window.has_value());
  EXPECT_FALSE(x11.isViewable(*window)) << "it was hidden when the install began";
}

TEST_F(AppUpdateTest, CheckNowInTheTrayBringsTheLaterBuildAndTheOpenWindowComesBack) {
  StandInWatcher watcher(desktop.busAddress());
  auto program = start({"--minimized"});
  auto tray = trayItem(watcher, 1);
  ASSERT_NE(tray, nullptr) << program->errors();
  waitUntilSettled(*tray);
  tray->activate();
  auto window = x11.waitForWindow("main", 60s);
  ASSERT_TRUE(window.has_value());
  ASSERT_TRUE(x11.waitForViewable(*window, true));

  // Only the menu can tell the program now: its event stream hears nothing.
  service->control("POST", "/control/streams/silence", {{"silent", true}});
  publishLaterBuild();
  tray->clickMenuItem("Check now");
  expectInstalledAndStartedAgain(*program);
  EXPECT_EQ(footerOnceItShows(kNext).front(), "Updated to " + kNext + ".");

  // Started again with --minimized, it still shows the window it had open.
  auto again = x11.waitForWindow("main", 60s);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(x11.waitForViewable(*again, true));
  EXPECT_TRUE(versionsSeen().contains(kNext));
}

}  // namespace
}  // namespace quillmark
