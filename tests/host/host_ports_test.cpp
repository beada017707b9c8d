/*
 * Tests the host ports for opening URLs, autostart, running granted commands and naming the
 * device. Each port is built over one access guard and one worker pool, and each task is awaited
 * on a virtual loop. The guard checks requests against a capability for the service's pages and
 * the chat invite, and it keeps granted folders in a file in a temporary folder. The
 * process-runner tests point the granted commands at shell scripts written into that folder.
 */
#include "host/host_autostart.hpp"
#include "host/host_commands.hpp"
#include "host/host_url_opener.hpp"

#include "platform/file_service.hpp"
#include "platform/linux/app_folders.hpp"
#include "platform/os_facts.hpp"
#include "tests/support/failure_of.hpp"
#include "tests/support/frames_checked_test.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/host/stand_in_browser.hpp"
#include "tests/support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::waitForTask;
using ::testing::HasSubstr;

// A single shared browser; it is reset before each open so that `waitForOpenedUrl` reports only
// the URL opened after the reset.
const testing::StandInBrowser& browser = testing::standInBrowser();

class HostPorts : public testing::FramesCheckedTest {
 protected:
  template <typename T>
  std::string failureOf(Task<T> task) {
    return testing::failureOf([&] { waitForTask(loop_, std::move(task)); });
  }

  testing::TempDir dir_;
  Capability capability_ = mainCapability("https://svc.example/", "https://chat.example/invite");
  PersistedScope folders_{dir_.path() + "/granted-folders.json"};
  AccessGuard guard_{capability_, folders_};
  testing::VirtualLoop loop_;
  WorkerPool pool_;
};

TEST_F(HostPorts, TheOpenerOpensOnlyTheServicesPagesAndTheInvite) {
  HostUrlOpener opener(guard_, pool_);
  // A page below the service's address and the exact invite address are both opened.
  for (const char* url : {"https://svc.example/api/device/verify?code=WXYZ-1234", "https://chat.example/invite"}) {
    browser.reset();
    waitForTask(loop_, opener.openUrl(url));
    EXPECT_EQ(browser.waitForOpenedUrl(), url);
  }
  browser.reset();
  // Refused are the service's bare base address itself, a page on another host and a file URL.
  for (const char* url : {"https://svc.example/", "https://evil.example/api/x", "file:///etc/passwd"}) {
    EXPECT_THAT(failureOf(opener.openUrl(url)), HasSubstr("forbidden url: " + std::string(url)));
  }
}

TEST_F(HostPorts, AutostartIsTheProgramsDesktopEntry) {
  HostAutostart autostart(guard_, pool_, programAutostartEntry());
  // The autostart entry is a desktop file named after the program, placed in the autostart folder.
  std::string entry = autostartFolder() + "/Quillmark.desktop";
  EXPECT_FALSE(waitForTask(loop_, autostart.isEnabled()));
  waitForTask(loop_, autostart.enable());
  EXPECT_TRUE(waitForTask(loop_, autostart.isEnabled()));
  // The entry starts this same executable with `--minimized`.
  EXPECT_THAT(files::readFile(entry), HasSubstr("\nExec=" + thisExecutable() + " --minimized\n"));
  waitForTask(loop_, autostart.disable());
  EXPECT_FALSE(waitForTask(loop_, autostart.isEnabled()));
  EXPECT_FALSE(files::exists(entry));
}

// The process runner starts only the granted commands. Here the two entries
// start stand-in scripts that print what "tasklist" and "ps" would.
class ProcessRunnerGrants : public HostPorts {
 protected:
  ProcessRunnerGrants() {
    // The scope numbers that `find` returns count from 1, so a command granted in scope 1 is
    // looked up at `scopes[0]`; `at` throws if the number is out of range.
    Scope& scope = capability_.scopes.at(
        static_cast<std::size_t>(capability_.find(commands::kExecute, "main")->scope - 1));
    for (CommandEntry& entry : scope.commands) {
      // Each granted program is replaced with a script of the same name in the temporary folder,
      // so "tasklist" runs `dir_/tasklist`.
      entry.program = dir_.path() + "/" + entry.name;
    }
  }
  void script(const std::string& name, const std::string& body) {
    std::string path = dir_.path() + "/" + name;
    files::writeFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }
};

TEST_F(ProcessRunnerGrants, TheProbeReadsTheGrantedListing) {
  // The script exits with 9 unless it gets exactly "/FO CSV /NH", then prints a CSV listing that
  // includes the game's process, so the Windows probe answers true.
  script("tasklist", "[ \"$*\" = \"/FO CSV /NH\" ] || exit 9\n"
                     "printf '\"System\",\"4\"\\r\\n\"WowClassic.exe\",\"912\"\\r\\n'\n");
  // The listing names the launcher but exits with 1, so the probe trusts only a successful run.
  script("ps", "printf 'launchd\\nWorld of Warcraft Launcher\\n'; exit 1\n");
  EXPECT_EQ(waitForTask(loop_, ProcessListProbe("windows", hostRunCommand(guard_, pool_)).isRunning()), true);
  // A listing that fails says nothing.
  EXPECT_EQ(waitForTask(loop_, ProcessListProbe("macos", hostRunCommand(guard_, pool_)).isRunning()),
            std::nullopt);
  ::unlink((dir_.path() + "/tasklist").c_str());
  // With the script deleted the program cannot start at all, and the probe answers with no value
  // instead of failing.
  EXPECT_EQ(waitForTask(loop_, ProcessListProbe("windows", hostRunCommand(guard_, pool_)).isRunning()),
            std::nullopt);
}

TEST_F(ProcessRunnerGrants, OnlyTheExactArgumentsOfAnEntryRun) {
  script("tasklist", "touch " + dir_.path() + "/ran\n");
  RunCommand run = hostRunCommand(guard_, pool_);
  // The entry's exact arguments run the script, which exits with 0; its marker file is then
  // removed so that the later check sees only the refused runs.
  EXPECT_EQ(waitForTask(loop_, run("tasklist", {"/FO", "CSV", "/NH"})).code, 0);
  ::unlink((dir_.path() + "/ran").c_str());
  // Refused are too few arguments, the right ones in another order, one extra argument and a
  // program with no entry.
  const std::pair<const char*, std::vector<std::string>> refused[] = {
      {"tasklist", {"/FO", "CSV"}},
      {"tasklist", {"/NH", "CSV", "/FO"}},
      {"tasklist", {"/FO", "CSV", "/NH", "/V"}},
      {"sh", {"-c", "touch ran"}},
  };
  for (const auto& [name, args] : refused) {
    EXPECT_THAT(failureOf(run(name, args)), HasSubstr("forbidden command: " + std::string(name)));
  }
  // No refused run got as far as starting the script.
  EXPECT_FALSE(files::exists(dir_.path() + "/ran"));
}

TEST_F(HostPorts, HostNameAndPlatform) {
  DeviceName deviceName = makeDeviceName(hostHostName(guard_));
  // The device name is the system's host name, or "this computer" when none can be read.
  EXPECT_EQ(waitForTask(loop_, deviceName()), osHostName().value_or("this computer"));
  EXPECT_EQ(hostPlatform(), "linux");
}

}  // namespace
}  // namespace quillmark
