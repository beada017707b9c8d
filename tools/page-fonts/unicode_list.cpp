/*
 * Turns code points into the subsetter's range text. It sorts a by-value copy, drops duplicates
 * and writes each run of consecutive values once, so {0x41, 0x20, 0x22, 0x21, 0x21} gives
 * "U+0020-0022,U+0041".
 */
#include "tools/page-fonts/unicode_list.hpp"

#include <algorithm>
#include <cstdio>

namespace quillmark::pagefonts {

namespace {

// Writes at least four upper-case hex digits, and more when needed: 0x41 gives "0041" and 0x1F600
// gives "1F600".
std::string hex(char32_t codePoint) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(codePoint));
  return digits;
}

}  // namespace

std::string unicodeList(std::vector<char32_t> codePoints) {
  std::sort(codePoints.begin(), codePoints.end());
  codePoints.erase(std::unique(codePoints.begin(), codePoints.end()), codePoints.end());
  std::string list;
  for (std::size_t i = 0; i < codePoints.size();) {
    std::size_t last = i;
    while (last + 1 < codePoints.size() && codePoints[last + 1] == codePoints[last] + 1) ++last;
    if (!list.empty()) list += ',';
    list += "U+" + hex(codePoints[i]);
    if (last > i) list += "-" + hex(codePoints[last]);
    i = last + 1;
  }
  return list;
}

}  // namespace quillmark::pagefonts
