// Lower-casing of UTF-8 text for comparisons without regard to letter case.
// Covers ASCII and the capital letters of Latin-1, Latin Extended-A, Greek and
// Cyrillic, which is what player, realm and folder names use; other characters
// are kept as they are.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

std::string toLowerText(std::string_view text);

// Unicode's simple case folding of UTF-8 text (every script, one code point to
// one code point), for telling whether two names meet where letter case does
// not count. Bytes that are not well-formed UTF-8 are kept as they are.
std::string foldCase(std::string_view text);

}  // namespace quillmark
