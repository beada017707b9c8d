// Lower-casing of UTF-8 text for comparisons without regard to letter case.
// Covers ASCII and the capital letters of Latin-1, Latin Extended-A, Greek and
// Cyrillic, which is what player, realm and folder names use; other characters
// are kept as they are.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

std::string toLowerText(std::string_view text);

}  // namespace quillmark
