// The shortest text of a number, exactly as JavaScript writes a number as text:
// the fewest digits that read back as the same double, in plain notation for
// magnitudes from 1e-6 up to (not including) 1e21 and in exponent form
// otherwise ("1e+21", "1.5e-7"). Zero of either sign is "0"; the non-finite
// values are "Infinity", "-Infinity" and "NaN".
#pragma once

#include <string>

namespace quillmark {

std::string numberText(double x);

// The same text appended to `out`, for writers that fill one buffer with many numbers.
void appendNumberText(std::string& out, double x);

}  // namespace quillmark
