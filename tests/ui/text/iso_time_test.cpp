/*
 * Checks that isoTime writes milliseconds since the epoch as UTC text with three fraction digits.
 * It also checks that parseIsoTime reads that text back, accepts shorter and offset forms, and
 * refuses impossible dates, a missing zone and trailing text.
 */
#include "ui/text/iso_time.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(IsoTime, WritesUtcWithMilliseconds) {
  EXPECT_EQ(isoTime(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(isoTime(1797276188123), "2026-12-14T19:23:08.123Z");
  EXPECT_EQ(isoTime(951782400000), "2000-02-29T00:00:00.000Z");
  // Negative times floor to the earlier second, so -1 gives the last millisecond of the previous
  // day rather than a negative fraction.
  EXPECT_EQ(isoTime(-1), "1969-12-31T23:59:59.999Z");
}

TEST(IsoTime, ReadsWhatItWritesAndCommonForms) {
  for (std::int64_t ms : {0LL, 1797276188123LL, 951782400000LL, -1LL, 4102444799999LL}) {
    EXPECT_EQ(parseIsoTime(isoTime(ms)), ms);
  }
  struct Case {
    const char* text;
    std::optional<std::int64_t> ms;
  };
  // A date alone is read as UTC midnight: 1797206400000 lies 69788000 ms, that is 19:23:08, before
  // the first case.
  const Case cases[] = {
      {"2026-12-14T19:23:08Z", 1797276188000},
      {"2026-12-14T19:23Z", 1797276180000},
      {"2026-12-14T20:23:08.123+01:00", 1797276188123},
      {"2026-12-14T19:23:08.1234567Z", 1797276188123},
      {"2026-12-14", 1797206400000},
      {"2026-02-29T00:00:00Z", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"2026-12-14T24:00:00Z", std::nullopt},
      {"2026-12-14T19:23:08", std::nullopt},
      {"2026-12-14T19:23:08.Z", std::nullopt},
      {"2026-12-14T19:23:08Zjunk", std::nullopt},
      {"", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseIsoTime(c.text), c.ms) << c.text;
}

}  // namespace
}  // namespace quillmark
