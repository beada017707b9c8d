// Bytes as UTF-8 text, the way a browser decodes them: a byte-order mark at the
// start is dropped and every malformed sequence (its longest valid beginning)
// becomes one U+FFFD. Well-formed input comes back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

std::string decodeUtf8Text(std::string_view bytes);

}  // namespace quillmark
