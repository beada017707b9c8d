// Process control's relaunch, on a small program of the shell's: the program
// ends, gives up its single-instance name and starts again with the same
// arguments; that start is the running instance, not a second start, and does
// not inherit the web engine's options the first start set.
#include "tests/support/child_process.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/host/desktop_session.hpp"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <thread>

namespace quillmark {
namespace {

using namespace std::chrono_literals;
using testing::readAll;

TEST(Relaunch, StartsTheProgramAgainWithItsArgumentsAsTheRunningInstance) {
  // The new start is nobody's child once its parent ends: make it ours, so its
  // exit status can be read.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  testing::DesktopSession desktop;
  std::string log = desktop.home() + "/starts.log";
  auto environment = desktop.environment();
  environment["ASAN_OPTIONS"] = "detect_leaks=0";
  testing::ChildProcess first({std::string(QUILLMARK_BIN_DIR) + "/relaunch_probe", log, "-m"},
                              environment);
  EXPECT_EQ(first.waitForExit(60s), 0) << first.errors();

  // The relaunched program ends with its own status once it runs.
  int status = 0;
  pid_t again = -1;
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (again <= 0 && std::chrono::steady_clock::now() < deadline) {
    again = waitpid(-1, &status, WNOHANG);
    if (again <= 0) std::this_thread::sleep_for(10ms);
  }
  ASSERT_GT(again, 0) << "the program never started again";
  EXPECT_NE(again, first.pid());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7) << "the new start ran as the instance, not handed over";
  EXPECT_EQ(readAll(log), "first " + log + " -m\nagain " + log + " -m\n");
}

}  // namespace
}  // namespace quillmark
