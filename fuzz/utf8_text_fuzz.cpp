// Decoding any bytes gives text that decodes to itself (so it is well-formed
// UTF-8), never grows more than three bytes per input byte, and leaves
// well-formed text as it was.
#include "ui/text/utf8_text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text = quillmark::decodeUtf8Text(bytes);
  if (text.size() > 3 * size) std::abort();

  // A second decode drops only a byte-order mark that the first one kept.
  std::string_view kept = text;
  if (kept.starts_with("\xEF\xBB\xBF")) kept.remove_prefix(3);
  if (quillmark::decodeUtf8Text(text) != kept) std::abort();

  // Without replacement characters nothing was malformed: the text is the input.
  if (text.find("\xEF\xBF\xBD") == std::string::npos) {
    std::string_view input = bytes;
    if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
    if (text != input) std::abort();
  }
  return 0;
}
