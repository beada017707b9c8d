/*
 * Compares version texts part by part. splitParts removes one leading v or V and cuts at every '.'
 * and '-'. numericValue reads each part as a finite number where it can. compareVersions compares
 * numerically when both parts read, and otherwise as UTF-16 text through compareUtf16. A side with
 * fewer parts is padded with "0", so trailing zero parts never change the result.
 */
#include "ui/text/versions.hpp"

#include "ui/text/utf16_order.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

namespace {

// Each separator ends a part, so "1..2" gives "1", "", "2" (read as 1, 0, 2). An empty text gives
// one empty part, and a trailing "-" adds an empty one.
std::vector<std::string_view> splitParts(std::string_view text) {
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.' || text[i] == '-') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A digit at or above the base fails the whole part, so "0b12" reads as none and is compared as
// text.
std::optional<double> prefixedInteger(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  double value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    if (d >= base) return std::nullopt;
    value = value * base + d;
  }
  return value;
}

// The value of a part that reads wholly as a finite number, as a number text
// would be read: white space around it is allowed and an empty part reads as 0.
std::optional<double> numericValue(std::string_view part) {
  while (!part.empty() && isSpace(part.front())) part.remove_prefix(1);
  while (!part.empty() && isSpace(part.back())) part.remove_suffix(1);
  if (part.empty()) return 0.0;
  // A prefix counts only with a digit after it; "0x" alone falls to the decimal reading and fails
  // on the x.
  if (part.size() > 2 && part[0] == '0') {
    char prefix = part[1];
    if (prefix == 'x' || prefix == 'X') return prefixedInteger(part.substr(2), 16);
    if (prefix == 'o' || prefix == 'O') return prefixedInteger(part.substr(2), 8);
    if (prefix == 'b' || prefix == 'B') return prefixedInteger(part.substr(2), 2);
  }
  // Decimal digits with an optional fraction and exponent; no sign, no words.
  std::size_t i = 0, intDigits = 0, fracDigits = 0;
  while (i < part.size() && part[i] >= '0' && part[i] <= '9') ++i, ++intDigits;
  if (i < part.size() && part[i] == '.') {
    ++i;
    while (i < part.size() && part[i] >= '0' && part[i] <= '9') ++i, ++fracDigits;
  }
  // At least one digit is needed before or after the point: ".5" and "5." read, "." does not. A
  // minus never reaches here because '-' splits parts, so only '+' is looked for in the exponent.
  if (intDigits + fracDigits == 0) return std::nullopt;
  if (i < part.size() && (part[i] == 'e' || part[i] == 'E')) {
    ++i;
    if (i < part.size() && part[i] == '+') ++i;
    std::size_t expDigits = 0;
    while (i < part.size() && part[i] >= '0' && part[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != part.size()) return std::nullopt;
  double value = 0;
  std::from_chars(part.data(), part.data() + part.size(), value);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

int compareVersions(std::string_view a, std::string_view b) {
  auto partsA = splitParts(a);
  auto partsB = splitParts(b);
  std::size_t count = std::max(partsA.size(), partsB.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view left = i < partsA.size() ? partsA[i] : "0";
    std::string_view right = i < partsB.size() ? partsB[i] : "0";
    auto leftValue = numericValue(left);
    auto rightValue = numericValue(right);
    // Equal numbers with different texts, as "01" and "1", count as equal.
    if (leftValue && rightValue) {
      if (*leftValue != *rightValue) return *leftValue < *rightValue ? -1 : 1;
      continue;
    }
    // A number against a word compares as text: "1.0-beta" against "1.0" compares "beta" with the
    // padded "0", and 'b' above '0' puts the beta above.
    if (left != right) return compareUtf16(left, right) < 0 ? -1 : 1;
  }
  return 0;
}

}  // namespace quillmark
