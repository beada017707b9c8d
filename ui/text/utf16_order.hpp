// Ordering of UTF-8 texts as sequences of UTF-16 code units, the order in which
// JavaScript sorts strings. It differs from byte order only where a character
// above U+FFFF (a surrogate pair) meets one from U+E000 to U+FFFF.
#pragma once

#include <string_view>

namespace quillmark {

// Below 0, 0 or above 0, as `a` sorts before, equal to or after `b`.
int compareUtf16(std::string_view a, std::string_view b);

inline bool utf16Less(std::string_view a, std::string_view b) {
  // Most keys already differ in a first byte that is ASCII, where byte order holds.
  if (!a.empty() && !b.empty() && a[0] != b[0] && static_cast<unsigned char>(a[0]) < 0x80 &&
      static_cast<unsigned char>(b[0]) < 0x80) {
    return a[0] < b[0];
  }
  return compareUtf16(a, b) < 0;
}

}  // namespace quillmark
