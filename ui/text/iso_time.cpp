/*
 * Converts between milliseconds since the Unix epoch and ISO-8601 text in UTC. isoTime splits the
 * count into whole days and milliseconds of the day, then turns the days into a date with
 * civilFromDays. parseIsoTime reads the text left to right with digits and expect, which both
 * advance one shared position. It checks each field's range and turns the date back into days with
 * daysFromCivil.
 */
#include "ui/text/iso_time.hpp"

#include <cstdio>

namespace quillmark {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March so that the leap day falls last. Example 1970-01-01: the year
  // becomes 1969, era 4, year of era 369, day of year 306 and day of era 135080, and 4 × 146097 +
  // 135080 − 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  // The inverse of daysFromCivil: the count is shifted to start at 0000-03-01 and split into
  // 400-year eras of 146097 days, then the year, the day of the March-based year and the month are
  // taken off in turn.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `count` digits at `pos`.
bool digits(std::string_view text, std::size_t& pos, int count, int& value) {
  if (pos + static_cast<std::size_t>(count) > text.size()) return false;
  value = 0;
  for (int i = 0; i < count; ++i) {
    char c = text[pos++];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::string isoTime(std::int64_t epochMs) {
  std::int64_t days = epochMs / kMsPerDay;
  std::int64_t msOfDay = epochMs % kMsPerDay;
  // Division truncates toward zero, so a negative time is moved down one day: −1 ms gives day −1
  // at 86399999 ms, which is 1969-12-31T23:59:59.999Z.
  if (msOfDay < 0) {
    msOfDay += kMsPerDay;
    --days;
  }
  std::int64_t y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
                static_cast<long long>(y), m, d, static_cast<long long>(msOfDay / 3'600'000),
                static_cast<long long>(msOfDay / 60'000 % 60),
                static_cast<long long>(msOfDay / 1000 % 60), static_cast<long long>(msOfDay % 1000));
  return buf;
}

std::optional<std::int64_t> parseIsoTime(std::string_view text) {
  std::size_t pos = 0;
  int year, month, day;
  if (!digits(text, pos, 4, year) || !expect(text, pos, '-') || !digits(text, pos, 2, month) ||
      !expect(text, pos, '-') || !digits(text, pos, 2, day)) {
    return std::nullopt;
  }
  // The day is checked against the real month length, so 2023-02-29 is refused and 2024-02-29 is
  // read. The four-digit field limits years to 0000–9999.
  if (month < 1 || month > 12 || day < 1 ||
      static_cast<unsigned>(day) > daysInMonth(year, static_cast<unsigned>(month))) {
    return std::nullopt;
  }
  std::int64_t ms = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
                    kMsPerDay;
  if (pos == text.size()) return ms;

  int hour, minute, second = 0, millis = 0;
  if (!expect(text, pos, 'T') || !digits(text, pos, 2, hour) || !expect(text, pos, ':') ||
      !digits(text, pos, 2, minute) || hour > 23 || minute > 59) {
    return std::nullopt;
  }
  // Seconds are optional, and a fraction is read only after seconds. Hour 24 and second 60 are
  // refused above and here.
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!digits(text, pos, 2, second) || second > 59) return std::nullopt;
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      // Each digit weighs a tenth of the one before: ".5" gives 500, and ".1234" gives 123 because
      // the weight is 0 from the fourth digit on.
      int scale = 100;
      std::size_t first = pos;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        millis += (text[pos] - '0') * scale;  // digits past milliseconds are cut off
        scale /= 10;
        ++pos;
      }
      if (pos == first) return std::nullopt;
    }
  }
  ms += ((hour * 60LL + minute) * 60 + second) * 1000 + millis;

  if (expect(text, pos, 'Z')) return pos == text.size() ? std::optional(ms) : std::nullopt;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    int sign = text[pos++] == '+' ? 1 : -1;
    int offsetHours, offsetMinutes;
    if (!digits(text, pos, 2, offsetHours) || !expect(text, pos, ':') ||
        !digits(text, pos, 2, offsetMinutes) || pos != text.size() || offsetHours > 23 ||
        offsetMinutes > 59) {
      return std::nullopt;
    }
    // The offset is taken away to reach UTC, so 10:00+02:00 becomes 08:00Z. Anything after the
    // offset's minutes refuses the text.
    return ms - sign * (offsetHours * 60LL + offsetMinutes) * 60'000;
  }
  // A time with neither "Z" nor an offset, such as "2026-01-01T10:00", is refused.
  return std::nullopt;
}

}  // namespace quillmark
