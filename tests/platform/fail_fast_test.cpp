/*
 * Checks that failFast writes its message and a newline to standard error, then ends the process
 * by SIGABRT.
 */
#include "platform/fail_fast.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace quillmark {
namespace {

TEST(FailFast, WritesTheMessageAndAbortsWithoutAStatusOfItsOwn) {
  EXPECT_EXIT(failFast("error while running the Quillmark: no bus"),
              ::testing::KilledBySignal(SIGABRT), "^error while running the Quillmark: no bus\n$");
}

}  // namespace
}  // namespace quillmark
