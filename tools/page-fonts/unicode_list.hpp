// Code points as the font subsetter takes them: "U+0020-007E,U+00A0-00FF".
#pragma once

#include <string>
#include <vector>

namespace quillmark::pagefonts {

// Sorted, each once, runs of consecutive code points as one range.
std::string unicodeList(std::vector<char32_t> codePoints);

}  // namespace quillmark::pagefonts
