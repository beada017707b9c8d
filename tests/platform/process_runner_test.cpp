#include "platform/process_runner.hpp"

#include "platform/linux/child_environment.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace quillmark {
namespace {

using ::testing::HasSubstr;

TEST(ProcessRunner, GivesTheExitCodeAndBothOutputs) {
  auto output = runProcess("sh", {"-c", "printf 'out\\n'; printf err >&2; exit 3"});
  EXPECT_EQ(output.code, 3);
  EXPECT_EQ(output.stdoutBytes, "out\n");
  EXPECT_EQ(output.stderrBytes, "err");
  EXPECT_EQ(runProcess("true", {}).code, 0);
}

TEST(ProcessRunner, PassesArgumentsAsTheyAreWithoutAShell) {
  auto output = runProcess("printf", {"%s|", "/FO", "two words", "$HOME", "\"q\"", "*"});
  EXPECT_EQ(output.stdoutBytes, "/FO|two words|$HOME|\"q\"|*|");
}

TEST(ProcessRunner, ReadsLargeOutputOnBothStreamsWithoutStalling) {
  auto output = runProcess("sh", {"-c", "head -c 1000000 /dev/zero; head -c 700000 /dev/zero >&2"});
  EXPECT_EQ(output.code, 0);
  EXPECT_EQ(output.stdoutBytes.size(), 1000000u);
  EXPECT_EQ(output.stderrBytes.size(), 700000u);
}

TEST(ProcessRunner, InputIsEmpty) {
  auto output = runProcess("cat", {});
  EXPECT_EQ(output.code, 0);
  EXPECT_EQ(output.stdoutBytes, "");
}

TEST(ProcessRunner, ASignalLeavesNoExitCode) {
  EXPECT_EQ(runProcess("sh", {"-c", "kill -9 $$"}).code, std::nullopt);
}

// The web engine's options are the engine's processes' alone; one the user set
// reaches every program, as it did before the engine had any. Each case runs in
// a process of its own, since what setWebEngineOptions() sets stays set.
TEST(ProcessRunner, AProgramGetsTheEnvironmentWithoutTheWebEngineOptions) {
  struct Case {
    const char* usersValue;
    const char* seen;  // the engine's value here, then the program's, then a variable of the user's
  };
  for (const Case& c : {Case{nullptr, "0 unset yes"}, Case{"1", "1 1 yes"}}) {
    EXPECT_EXIT(
        {
          if (c.usersValue != nullptr) {
            ::setenv("JSC_useJIT", c.usersValue, 1);
          } else {
            ::unsetenv("JSC_useJIT");
          }
          ::setenv("QUILLMARK_PASSED_ON", "yes", 1);
          setWebEngineOptions();
          auto output = runProcess(
              "sh", {"-c", "printf '%s %s' \"${JSC_useJIT-unset}\" \"$QUILLMARK_PASSED_ON\""});
          std::fprintf(stderr, "[%s %s]\n", std::getenv("JSC_useJIT"), output.stdoutBytes.c_str());
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), std::string("\\[") + c.seen + "\\]");
  }
}

TEST(ProcessRunner, AProgramThatIsNotThereCannotStart) {
  try {
    runProcess("tasklist", {"/FO", "CSV", "/NH"});
    FAIL() << "started a program that is not there";
  } catch (const std::system_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("cannot start tasklist: No such file or directory"));
  }
}

}  // namespace
}  // namespace quillmark
