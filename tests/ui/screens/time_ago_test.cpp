/*
 * Checks timeAgo, which turns an ISO time text and a reference time in milliseconds into English
 * such as "just now", "5 minutes ago", "in 2 minutes", "yesterday" or "never". A fixed table
 * covers the rounding boundaries. Further tests cover missing or unreadable input and reading the
 * virtual loop's wall clock when no reference is given. A final test runs a Node script with
 * Intl.RelativeTimeFormat over 240 offsets and compares each line.
 */
#include "ui/screens/time_ago.hpp"

#include "tests/support/node_runner.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/text/iso_time.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace quillmark {
namespace {

constexpr std::int64_t kNow = 1'767'225'600'000;  // 2026-01-01T00:00:00Z

// Formats kNow plus the offset as ISO text and measures it against kNow, so negative offsets lie
// in the past; for example -90'000 gives "1 minute ago".
std::string agoMs(std::int64_t offsetMs) { return timeAgo(isoTime(kNow + offsetMs), kNow); }

TEST(TimeAgo, RoundsHalvesTowardsTheFutureAtEveryStep) {
  struct Case {
    std::int64_t offsetMs;
    const char* expected;
  };
  // Worked boundary: -129'600'000 ms is -129600 s, which is at least a day, and -129600/86400 =
  // -1.5 rounds to -1, giving "yesterday"; one more second gives -1.50001, which rounds to -2.
  const std::vector<Case> cases = {
      {-44'000, "just now"},
      {-44'499, "just now"},
      {-44'500, "just now"},     // -44.5 s rounds up to -44
      {-44'501, "1 minute ago"}, // -44.501 s rounds to -45
      {-45'000, "1 minute ago"},
      {44'500, "in 1 minute"},  // +44.5 s rounds up to 45
      {45'000, "in 1 minute"},
      {-90'000, "1 minute ago"},  // -1.5 minutes rounds up to -1
      {-91'000, "2 minutes ago"},
      {90'000, "in 2 minutes"},
      {-3'599'000, "60 minutes ago"},
      {-3'600'000, "1 hour ago"},
      {-5'400'000, "1 hour ago"},  // -1.5 hours
      {-86'399'000, "24 hours ago"},
      {-86'400'000, "yesterday"},
      {86'400'000, "tomorrow"},
      {-129'600'000, "yesterday"},  // 36 hours ago: -1.5 days
      {-129'601'000, "2 days ago"},
      {-400LL * 86'400'000, "400 days ago"},
      {-1'234LL * 86'400'000, "1,234 days ago"},
      {0, "just now"},
  };
  for (const Case& c : cases) {
    // Streaming the offset names the failing row, since every row shares one assertion.
    EXPECT_EQ(agoMs(c.offsetMs), c.expected) << c.offsetMs << " ms";
  }
}

TEST(TimeAgo, NoTimeAndTextThatIsNoTimeReadNever) {
  EXPECT_EQ(timeAgo(std::nullopt, kNow), "never");
  // Text that does not parse as a time reads the same as no time at all.
  EXPECT_EQ(timeAgo(std::string("yesterday"), kNow), "never");
}

TEST(TimeAgo, TakesTheLoopsWallClockWhenNoTimeIsGiven) {
  testing::VirtualLoop loop;
  // With no reference argument, timeAgo reads the loop's wall clock, so advancing the loop ages
  // the same text: 2 h 5 min is 7500 s, and 7500/3600 rounds to 2.
  std::string at = isoTime(loop.nowMs() - 5 * 60'000);
  EXPECT_EQ(timeAgo(at), "5 minutes ago");
  loop.advance(2 * 3'600'000);
  EXPECT_EQ(timeAgo(at), "2 hours ago");
}

// The wording is the browser's English relative-time format; both sides round
// halves up (JavaScript's Math.round), over offsets around every boundary.
TEST(TimeAgo, MatchesTheEnglishRelativeTimeFormat) {
  std::vector<std::int64_t> offsets;
  // There are 24 second values near each unit change and rounding half. Each is taken with both
  // signs and five millisecond shifts, which makes 240 offsets. The ±500 ms shifts land exactly on
  // half seconds.
  for (std::int64_t seconds : {0LL, 30LL, 44LL, 45LL, 89LL, 90LL, 91LL, 150LL, 1'799LL, 3'570LL,
                               3'599LL, 3'600LL, 5'399LL, 5'400LL, 7'200LL, 43'200LL, 86'399LL,
                               86'400LL, 129'599LL, 129'600LL, 172'800LL, 2'592'000LL,
                               34'560'000LL, 90'000'000LL}) {
    for (std::int64_t sign : {-1LL, 1LL}) {
      for (std::int64_t ms : {-500LL, -1LL, 0LL, 499LL, 500LL}) offsets.push_back(sign * seconds * 1000 + ms);
    }
  }
  std::ostringstream input;
  for (std::int64_t offset : offsets) input << offset << "\n";
  // The script reads the offsets from stdin, one per line, and prints one text per line in the
  // same order, using the same thresholds of 45, 3600 and 86400 seconds.
  const char* script = R"(
const rtf = new Intl.RelativeTimeFormat('en', { numeric: 'auto' });
const lines = require('fs').readFileSync(0, 'utf8').trim().split('\n');
for (const line of lines) {
  const diff = Math.round(Number(line) / 1000);
  const size = Math.abs(diff);
  let text;
  if (size < 45) text = 'just now';
  else if (size < 3600) text = rtf.format(Math.round(diff / 60), 'minute');
  else if (size < 86400) text = rtf.format(Math.round(diff / 3600), 'hour');
  else text = rtf.format(Math.round(diff / 86400), 'day');
  console.log(text);
}
)";
  // Line k of Node's output belongs to offsets[k], so both loops must walk the same vector.
  std::istringstream expected(testing::runNode(script, input.str()));
  for (std::int64_t offset : offsets) {
    std::string line;
    // ASSERT stops here if Node printed fewer lines than there are offsets.
    ASSERT_TRUE(std::getline(expected, line));
    EXPECT_EQ(agoMs(offset), line) << offset << " ms";
  }
}

}  // namespace
}  // namespace quillmark
