/*
 * Tests ProcessListProbe, which answers whether the game is running by running the platform's
 * process-list command through a RunCommand and reading the output. Runs stands in for RunCommand:
 * it records each command asked for, then answers later with its set CommandOutput, or fails when
 * none is set. The probe gives true or false only for an exit code of 0. It gives nullopt for
 * another or absent exit code, for a failing command, and on Linux.
 */
#include "ui/ports/game_process_probe.hpp"

#include "tests/support/later.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillmark {
namespace {

using testing::runTask;

struct Runs {
  std::vector<std::pair<std::string, std::vector<std::string>>> asked;
  std::optional<CommandOutput> output;  // none: the command cannot be run

  // The lambda holds this, so it reports into the Runs it came from. output is read when the
  // deferred task runs, not when the command is asked for, which lets a test change it between
  // calls.
  RunCommand runner() {
    return [this](std::string name, std::vector<std::string> args) {
      asked.emplace_back(name, args);
      return testing::later([this] {
        if (!output) throw std::runtime_error("command tasklist is not allowed");
        return *output;
      });
    };
  }
};

TEST(GameProcessProbe, ReadsThePlatformsProcessList) {
  struct Case {
    const char* platform;
    std::optional<CommandOutput> output;
    std::optional<bool> answer;
  };
  const std::string tasklist = "\"System\",\"4\"\r\n\"WowClassicT-64.exe\",\"9\"\r\n";
  const Case cases[] = {
      {"windows", CommandOutput{0, tasklist}, true},
      {"windows", CommandOutput{0, "\"explorer.exe\",\"1\"\r\n"}, false},
      {"windows", CommandOutput{1, tasklist}, std::nullopt},
      {"windows", CommandOutput{std::nullopt, tasklist}, std::nullopt},
      {"windows", std::nullopt, std::nullopt},
      {"macos", CommandOutput{0, "launchd\nWorld of Warcraft\n"}, true},
      {"macos", CommandOutput{0, "World of Warcraft Launcher\n"}, false},
      {"macos", CommandOutput{2, "World of Warcraft\n"}, std::nullopt},
  };
  for (const auto& c : cases) {
    testing::VirtualLoop loop;
    Runs runs{{}, c.output};
    ProcessListProbe probe(c.platform, runs.runner());
    EXPECT_EQ(runTask(loop, probe.isRunning()), c.answer) << c.platform;
    // Each isRunning asks for exactly one command whatever the outcome: tasklist on Windows, ps on
    // macOS.
    ASSERT_EQ(runs.asked.size(), 1u);
    EXPECT_EQ(runs.asked[0].first, std::string(c.platform) == "windows" ? "tasklist" : "ps");
  }
}

TEST(GameProcessProbe, AsksAnewEachTimeAndRunsNothingOnLinux) {
  testing::VirtualLoop loop;
  Runs runs{{}, CommandOutput{0, "\"Wow.exe\",\"1\"\r\n"}};
  ProcessListProbe windows("windows", runs.runner());
  EXPECT_EQ(runTask(loop, windows.isRunning()), true);
  // Changing the output between two calls shows the probe keeps no earlier answer and runs the
  // command again.
  runs.output->stdoutText = "\"explorer.exe\",\"1\"\r\n";
  EXPECT_EQ(runTask(loop, windows.isRunning()), false);
  EXPECT_EQ(runs.asked.size(), 2u);

  Runs none{{}, CommandOutput{0, "World of Warcraft\n"}};
  ProcessListProbe linux("linux", none.runner());
  // On Linux the answer is nullopt and no command is asked for.
  EXPECT_EQ(runTask(loop, linux.isRunning()), std::nullopt);
  EXPECT_TRUE(none.asked.empty());
}

}  // namespace
}  // namespace quillmark
