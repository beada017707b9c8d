#include "ui/text/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace quillmark {

std::string numberText(double x) {
  std::string text;
  appendNumberText(text, x);
  return text;
}

void appendNumberText(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (x == 0) {
    out += '0';
    return;
  }
  if (x < 0) {
    out += '-';
    x = -x;
  }
  if (std::isinf(x)) {
    out += "Infinity";
    return;
  }

  // Below 2^53 every integer is a double of its own, so its digits are the
  // shortest ones; most saved numbers are such counts and times.
  if (x < 0x1p53 && x == std::floor(x)) {
    char digits[20];
    auto written = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(x));
    out.append(digits, written.ptr);
    return;
  }

  // std::to_chars gives the shortest round-trip digits (ties to the nearest, then
  // even), as "d.ddde+XX"; only the layout is ours.
  char sci[32];
  auto result = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific);
  const char* end = result.ptr;
  char digits[20];
  int k = 0;
  const char* c = sci;
  for (; *c != 'e'; ++c) {
    if (*c != '.') digits[k++] = *c;
  }
  int exponent = 0;
  std::from_chars(c + (c[1] == '+' ? 2 : 1), end, exponent);  // from_chars takes '-', not '+'
  int p = exponent + 1;  // the decimal point stands after p digits
  std::string_view all(digits, static_cast<std::size_t>(k));
  auto count = [](int n) { return static_cast<std::size_t>(n); };

  if (k <= p && p <= 21) {
    out += all;
    out.append(count(p - k), '0');
  } else if (0 < p && p <= 21) {
    out += all.substr(0, count(p));
    out += '.';
    out += all.substr(count(p));
  } else if (-6 < p && p <= 0) {
    out += "0.";
    out.append(count(-p), '0');
    out += all;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out += all.substr(1);
    }
    out += p - 1 > 0 ? "e+" : "e-";
    char exp[8];
    auto written = std::to_chars(exp, exp + sizeof exp, p - 1 > 0 ? p - 1 : 1 - p);
    out.append(exp, written.ptr);
  }
}

}  // namespace quillmark
