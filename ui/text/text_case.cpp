/*
 * Lower-cases or case-folds UTF-8 text one code point at a time. toLowerText handles ASCII bytes
 * directly and decodes only two-byte sequences, mapping them with the fixed ranges in
 * lowerCodePoint. foldCase decodes each sequence with firstUtf8Sequence and maps it through the
 * sorted folding table. Both re-encode with appendUtf8 and copy any byte they cannot decode on its
 * own.
 */
#include "ui/text/text_case.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "ui/text/utf8_text.hpp"

namespace quillmark {

namespace {

constexpr std::pair<char32_t, char32_t> kSimpleCaseFolding[] = {
#include "ui/text/case_folding_table.inc"
};
// lower_bound needs the table sorted by code point; the build fails here if it is not.
static_assert(std::ranges::is_sorted(kSimpleCaseFolding));

char32_t foldCodePoint(char32_t c) {
  auto it = std::ranges::lower_bound(kSimpleCaseFolding, c, {},
                                     &std::pair<char32_t, char32_t>::first);
  // Code points that are not in the table fold to themselves.
  return it != std::end(kSimpleCaseFolding) && it->first == c ? it->second : c;
}

char32_t lowerCodePoint(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
      c != 0x17F) {
    // Latin Extended-A pairs capitals with the next code point, except in the
    // ranges where the pairing shifts by one.
    bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // Example: 0x100 is even and outside the shifted ranges, so it is a capital and becomes 0x101;
    // 0x139 is odd inside a shifted range, so it becomes 0x13A.
    bool capital = shifted ? (c % 2 == 1) : (c % 2 == 0);
    if (c == 0x178) return 0xFF;
    return capital ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  // This block sits below the 0x410 block and moves 0x50 up, into 0x450–0x45F.
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string toLowerText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte);
      ++i;
      continue;
    }
    // Only two-byte sequences hold the letters we fold; anything else is copied.
    // A lead below 0xC2 starts an overlong form of an ASCII character, which
    // must not turn into that character.
    if (byte >= 0xC2 && (byte & 0xE0) == 0xC0 && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      char32_t c = (static_cast<char32_t>(byte & 0x1F) << 6) |
                   (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      // Every value lowerCodePoint gives for a two-byte input is below 0x800, so the output keeps
      // the input's byte length.
      appendUtf8(out, lowerCodePoint(c));
      i += 2;
      continue;
    }
    out += text[i];
    ++i;
  }
  return out;
}

std::string foldCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::optional<Utf8Sequence> sequence = firstUtf8Sequence(text.substr(i));
    if (!sequence) {
      // A byte that cannot be decoded is copied alone and reading resumes at the next byte, so one
      // bad byte does not swallow the bytes after it.
      out += text[i++];
      continue;
    }
    appendUtf8(out, foldCodePoint(sequence->codePoint));
    i += sequence->length;
  }
  return out;
}

}  // namespace quillmark
