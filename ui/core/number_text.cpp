#include "ui/core/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace quillmark {

std::string numberText(double x) {
  if (std::isnan(x)) return "NaN";
  if (x == 0) return "0";
  if (x < 0) return numberText(-x).insert(0, 1, '-');
  if (std::isinf(x)) return "Infinity";

  // std::to_chars gives the shortest round-trip digits (ties to the nearest, then
  // even), as "d.ddde+XX"; only the layout is ours.
  char buf[32];
  auto result = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));
  std::size_t ePos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, ePos)) {
    if (c != '.') digits += c;
  }
  int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
  int k = static_cast<int>(digits.size());
  int p = exponent + 1;  // the decimal point stands after p digits

  if (k <= p && p <= 21) return digits + std::string(static_cast<std::size_t>(p - k), '0');
  if (0 < p && p <= 21) return digits.substr(0, static_cast<std::size_t>(p)) + "." + digits.substr(static_cast<std::size_t>(p));
  if (-6 < p && p <= 0) return "0." + std::string(static_cast<std::size_t>(-p), '0') + digits;

  std::string text(1, digits[0]);
  if (k > 1) text += "." + digits.substr(1);
  text += p - 1 > 0 ? "e+" : "e-";
  text += std::to_string(std::abs(p - 1));
  return text;
}

}  // namespace quillmark
