// The numbers the saved-data probe reads: an optional minus sign, then "0x" and
// hexadecimal digits; or digits, an optional point and at least one digit, with
// an optional exponent; or the words inf or nan (both NaN). A number is read
// from a window of at most kNumberWindow characters, so a run of digits of any
// length costs linear time.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillmark {

inline constexpr std::size_t kNumberWindow = 64;

// The length of the longest number text at the start of `window`, or 0 when no
// number stands there.
std::size_t numberLength(std::string_view window);

// The value of a text that numberLength accepts whole. Magnitudes beyond the
// range of a double give an infinity, tiny ones zero.
double numberValue(std::string_view text);

}  // namespace quillmark
