// The road of a play session through the real program, driven through its
// page with WebDriver against the development service on the service root the
// build compiled in: set-up, sign-in, the addon install, uploads, Tester, a
// second start and Quit. The folder dialog's stand-in (test builds) answers
// with the sample game install, through the dialog's own grant.
#include "tests/e2e/program.hpp"
#include "tests/service/testing/running_service.hpp"
#include "tests/support/host/desktop_session.hpp"
#include "tests/support/host/main_context.hpp"
#include "tests/support/host/web_driver.hpp"
#include "platform/process_runner.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace quillmark {
namespace {

using namespace std::chrono_literals;
using devservice::testing::RunningService;
using testing::ChildProcess;
using testing::DesktopSession;
using testing::iterateUntil;
using testing::WebDriver;

// The port of the service root in the build's settings.
constexpr int kServicePort = 47831;

// The development service on the build's root. Another test run on this
// machine may hold the port for a while: wait for it, within reason.
std::unique_ptr<RunningService> serviceOnTheBuildsRoot() {
  auto deadline = std::chrono::steady_clock::now() + 5min;
  for (;;) {
    try {
      return std::make_unique<RunningService>(devservice::ServiceOptions{}, kServicePort);
    } catch (const std::runtime_error&) {
      if (std::chrono::steady_clock::now() > deadline) throw;
      std::this_thread::sleep_for(500ms);
    }
  }
}

class RoadTest : public ::testing::Test {
 protected:
  RoadTest() : service(serviceOnTheBuildsRoot()) {
    auto laidOut = runProcess(QUILLMARK_SOURCE_DIR "/scripts/sample-game", {game});
    if (laidOut.code != 0) throw std::runtime_error("sample-game failed: " + laidOut.stderrBytes);
  }

  std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments = {}) {
    return testing::startProgram(desktop, arguments,
                                 {{"WEBKIT_INSPECTOR_SERVER", driver.inspectorAddress()},
                                  {"QUILLMARK_AUTOMATION_FOLDER", game}});
  }

  // The text of the first element matching `css` as the page holds it (the
  // theme writes some in capitals); empty while there is none.
  std::string textOf(const std::string& css) {
    std::optional<std::string> element = driver.findIfAny(css);
    return element ? driver.property(*element, "textContent").get<std::string>() : "";
  }

  // Waits until the element's text is `expected`. The bounds here are only
  // upper bounds, generous for a sanitizer build on a loaded machine.
  bool waitForText(const std::string& css, const std::string& expected,
                   std::chrono::milliseconds timeout = 60s) {
    return iterateUntil([&] { return textOf(css) == expected; }, timeout);
  }

  DesktopSession desktop;
  std::unique_ptr<RunningService> service;
  WebDriver driver;
  const std::string game = desktop.home() + "/Games/World of Warcraft";
};

TEST_F(RoadTest, FirstStartShowsTheSetUpFlowOnTheGameStep) {
  auto program = start();
  driver.startSession();

  ASSERT_TRUE(waitForText("#step-title", "Find your game")) << textOf("main");
  EXPECT_EQ(textOf(".chapter"), "Step 1 of 4");
  EXPECT_EQ(textOf(".steps [aria-current=step]"), "Game");
  // Linux has no default install roots: nothing is found until a folder is chosen.
  EXPECT_TRUE(waitForText(".note.warn .note-title",
                          "No WoW: Forever or Classic Era folder was found"))
      << textOf(".note.warn");
  std::optional<std::string> next = driver.findWithText("button", "Next");
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(driver.property(*next, "disabled"), true);
  EXPECT_TRUE(program->running());
}

}  // namespace
}  // namespace quillmark
