/*
 * Tests ReloadLimit, which answers each page death with whether to reload. A death that is the
 * third within the minute before it, the sliding window, is refused. After one refusal, `gaveUp()`
 * stays true and every later death is refused too.
 */
#include "platform/reload_limit.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quillmark {
namespace {

using Clock = ReloadLimit::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ReloadLimit, APageThatDiesThreeTimesWithinAMinuteIsLetGoForGood) {
  const Clock::time_point start = Clock::now();
  struct Case {
    const char* what;
    std::vector<milliseconds> deaths;  // after the start
    std::vector<bool> reloads;         // the answer to each
  };
  // The sliding case traced: at 70 s the window holds 30 and 70, so the page reloads. At 85 s it
  // holds 30, 70 and 85, three deaths, so it is let go.
  const Case cases[] = {
      {"a death now and then", {seconds(0), seconds(600), seconds(1200)}, {true, true, true}},
      {"twice in a moment", {seconds(0), milliseconds(200)}, {true, true}},
      {"the third within the minute", {seconds(0), seconds(20), milliseconds(59'999)}, {true, true, false}},
      {"the third a minute after the first", {seconds(0), seconds(30), seconds(60)}, {true, true, true}},
      // Only the minute before each death counts: at 70 s the death at 0 s no longer does.
      {"a sliding minute", {seconds(0), seconds(30), seconds(70), seconds(85)}, {true, true, true, false}},
      {"let go, a quiet hour changes nothing", {seconds(0), seconds(1), seconds(2), seconds(3600)},
       {true, true, false, false}},
  };
  for (const Case& c : cases) {
    // A fresh limit for each case, since giving up cannot be undone.
    ReloadLimit limit;
    std::vector<bool> reloads;
    for (milliseconds death : c.deaths) reloads.push_back(limit.died(start + death));
    EXPECT_EQ(reloads, c.reloads) << c.what;
    // `gaveUp()` agrees with the last answer: true only once a reload was refused.
    EXPECT_EQ(limit.gaveUp(), !c.reloads.back()) << c.what;
  }
}

}  // namespace
}  // namespace quillmark
