/*
 * Turns a stored ISO-8601 time into English relative wording. timeAgo parses the time, takes the
 * signed distance from now in whole seconds, picks minutes, hours or days by its size, and
 * relative() words the count as "N units ago" or "in N units", with commas in large counts.
 */
#include "ui/screens/time_ago.hpp"

#include "ui/async/loop.hpp"
#include "ui/text/iso_time.hpp"

#include <cmath>
#include <cstdlib>

namespace quillmark {

namespace {

// Nearest whole number, a half going up: std::round(-1.5) is -2, which
// would make 90 seconds ago read "2 minutes ago".
std::int64_t roundHalfUp(double x) { return static_cast<std::int64_t>(std::floor(x + 0.5)); }

// Digits grouped by thousands with commas, as English writes amounts.
std::string grouped(std::int64_t amount) {
  std::string digits = std::to_string(amount);
  // Commas go in from the right so earlier positions stay valid: "1234567" gets one at 4, then at
  // 1, giving "1,234,567"; the next position, -2, ends the loop.
  for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

std::string relative(std::int64_t amount, const std::string& unit) {
  // Only exactly one day back or ahead gets a word of its own; every other count is plural unless
  // its size is 1.
  if (unit == "day" && amount == -1) return "yesterday";
  if (unit == "day" && amount == 1) return "tomorrow";
  std::int64_t size = std::llabs(amount);
  std::string phrase = grouped(size) + " " + unit + (size == 1 ? "" : "s");
  return amount < 0 ? phrase + " ago" : "in " + phrase;
}

}  // namespace

std::string timeAgo(const std::optional<std::string>& at, std::optional<std::int64_t> nowMs) {
  if (!at) return "never";
  std::optional<std::int64_t> atMs = parseIsoTime(*at);
  if (!atMs) return "never";
  std::int64_t now = nowMs ? *nowMs : Loop::current().nowMs();
  // Negative means the past. For 90 seconds ago, -90 becomes -1.5 minutes, which rounds up to -1,
  // so "1 minute ago".
  std::int64_t seconds = roundHalfUp(static_cast<double>(*atMs - now) / 1000.0);
  std::int64_t size = std::llabs(seconds);
  // Under 45 seconds either way reads "just now", before any unit is picked.
  if (size < 45) return "just now";
  double diff = static_cast<double>(seconds);
  if (size < 3'600) return relative(roundHalfUp(diff / 60), "minute");
  if (size < 86'400) return relative(roundHalfUp(diff / 3'600), "hour");
  return relative(roundHalfUp(diff / 86'400), "day");
}

}  // namespace quillmark
