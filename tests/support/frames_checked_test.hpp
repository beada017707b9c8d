// FramesCheckedTest: the fixture for tests that run coroutines. It checks, after
// the fixture's members (the loop among them) and the test's locals are gone,
// that every coroutine frame the test made is gone too: one left then will
// neither finish nor be destroyed, a leak.
#pragma once

#include "ui/async/task.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace quillmark::testing {

class FramesCheckedTest : public ::testing::Test {
 protected:
  ~FramesCheckedTest() override {
    EXPECT_EQ(liveTaskFrames(), framesBefore_) << "coroutine frames outlived the test's loop";
  }

 private:
  std::size_t framesBefore_ = liveTaskFrames();
};

}  // namespace quillmark::testing
