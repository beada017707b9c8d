// The addon's version as its table of contents (.toc) states it: the value of
// the first "## Version: ..." line, letter case and white space around the word
// and the colon not counting.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

std::optional<std::string> parseTocVersion(std::string_view text);

}  // namespace quillmark
