/*
 * Checks ChangeDebouncer with a 500 ms quiet time on a fixed clock. A path is due 500 ms after its
 * last note, e.g. notes every 100 ms up to 1900 make it due at 2400, and takeDue hands over every
 * due path in order of first change, leaving busier ones for their own time.
 */
#include "platform/change_debouncer.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using Clock = ChangeDebouncer::Clock;
using std::chrono::milliseconds;
using Paths = std::vector<std::string>;

class Debouncer : public ::testing::Test {
 protected:
  Clock::time_point at(int ms) const { return start_ + milliseconds(ms); }

  Clock::time_point start_ = Clock::now();
  ChangeDebouncer changes_{milliseconds(500)};
};

TEST_F(Debouncer, APathGoesOnceItHasBeenQuiet) {
  EXPECT_FALSE(changes_.nextDue());
  for (int ms = 0; ms < 2000; ms += 100) changes_.note("/wtf/Quillmark.lua", at(ms));
  EXPECT_EQ(changes_.nextDue(), at(2400));
  EXPECT_TRUE(changes_.takeDue(at(2399)).empty());
  EXPECT_EQ(changes_.takeDue(at(2400)), Paths{"/wtf/Quillmark.lua"});
  EXPECT_TRUE(changes_.takeDue(at(5000)).empty());
  EXPECT_FALSE(changes_.nextDue());
}

TEST_F(Debouncer, QuietPathsLeaveTogetherInFirstChangeOrderWhileABusyOneWaits) {
  changes_.note("/b", at(0));
  changes_.note("/busy", at(10));
  changes_.note("/a", at(20));
  changes_.note("/b", at(30));
  changes_.note("/busy", at(400));
  EXPECT_EQ(changes_.nextDue(), at(520));
  EXPECT_EQ(changes_.takeDue(at(600)), (Paths{"/b", "/a"}));
  // Only /busy is left, last noted at 400, so it is due at 900.
  EXPECT_EQ(changes_.nextDue(), at(900));
  changes_.note("/a", at(700));  // changed again after it went: a new round
  EXPECT_EQ(changes_.takeDue(at(1200)), (Paths{"/busy", "/a"}));
}

}  // namespace
}  // namespace quillmark
