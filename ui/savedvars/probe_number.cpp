/*
 * Scans and evaluates the probe's number texts. numberLength measures the longest number at a
 * window's start, and numberValue converts a text that numberLength accepted whole, removing the
 * minus sign first and applying it to the result. Callers measure before converting, since
 * numberValue expects exactly that shape.
 */
#include "ui/savedvars/probe_number.hpp"

#include <charconv>
#include <limits>
#include <system_error>

namespace quillmark {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::size_t digitsFrom(std::string_view text, std::size_t i) {
  while (i < text.size() && isDigit(text[i])) ++i;
  return i;
}

// std::from_chars leaves a value out of range untouched. A number of at most
// 64 characters has at most 63 digits, so only its exponent can take it out of
// range: a negative one towards zero, a positive one towards infinity.
double outOfRange(std::string_view text) {
  bool tiny = text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
  return tiny ? 0.0 : std::numeric_limits<double>::infinity();
}

}  // namespace

std::size_t numberLength(std::string_view window) {
  std::size_t i = window.starts_with('-') ? 1 : 0;
  std::string_view body = window.substr(i);
  // "0x" counts only with a hex digit behind it: for "0xg" the hex branch is skipped, only the '0'
  // is read and the length is 1.
  if (body.starts_with("0x") && body.size() > 2 && isHexDigit(body[2])) {
    i += 2;
    while (i < window.size() && isHexDigit(window[i])) ++i;
    return i;
  }
  if (body.starts_with("inf") || body.starts_with("nan")) return i + 3;

  std::size_t wholeEnd = digitsFrom(window, i);
  // A point counts only with a digit after it, so "5." gives length 1 and ".5" gives length 2.
  if (wholeEnd + 1 < window.size() && window[wholeEnd] == '.' && isDigit(window[wholeEnd + 1])) {
    i = digitsFrom(window, wholeEnd + 1);
  } else if (wholeEnd > i) {
    i = wholeEnd;
  } else {
    return 0;
  }
  if (i < window.size() && (window[i] == 'e' || window[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < window.size() && (window[j] == '+' || window[j] == '-')) ++j;
    // An exponent without digits is left out of the number: "2e+" gives length 1.
    if (j < window.size() && isDigit(window[j])) i = digitsFrom(window, j);
  }
  return i;
}

double numberValue(std::string_view text) {
  bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  double value = 0;
  // Both words give NaN, even after a minus sign.
  if (text == "inf" || text == "nan") {
    return std::numeric_limits<double>::quiet_NaN();
  } else if (text.starts_with("0x")) {
    std::from_chars(text.data() + 2, text.data() + text.size(), value, std::chars_format::hex);
  } else if (std::from_chars(text.data(), text.data() + text.size(), value).ec ==
             std::errc::result_out_of_range) {
    value = outOfRange(text);
  }
  return negative ? -value : value;
}

}  // namespace quillmark
