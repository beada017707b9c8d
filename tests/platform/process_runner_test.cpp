#include "platform/process_runner.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
