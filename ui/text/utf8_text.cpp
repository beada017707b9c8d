/*
 * Decodes bytes as UTF-8 text, turning each malformed sequence into one U+FFFD. Both whole-text
 * functions run a single Utf8Decoder over all the bytes and then call finish, so a sequence cut
 * off by the end also yields U+FFFD. shapeOf is the one table of lead bytes, shared by the
 * streaming decoder and by firstUtf8Sequence, so both accept exactly the same sequences. The
 * decoder's held_, needed_, lower_ and upper_ carry an unfinished sequence from one decode call to
 * the next, and finish must follow the last piece to flush it.
 */
#include "ui/text/utf8_text.hpp"

namespace quillmark {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What a lead byte starts: how many continuation bytes follow (0: no sequence
// starts with it), and the range the first of them must lie in, which rules out
// overlong forms, surrogates and values past U+10FFFF.
struct SequenceShape {
  int needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
};

// Leads C0, C1 and F5 to FF, and continuation bytes, start nothing. In the narrowed first ranges,
// E0 needs A0..BF and F0 needs 90..BF against overlong forms. ED stops at 9F, so U+D800 (ED A0 80)
// is refused, and F4 stops at 8F so that values end at U+10FFFF.
SequenceShape shapeOf(unsigned char lead) {
  SequenceShape shape;
  if (lead >= 0xC2 && lead <= 0xDF) {
    shape.needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    shape.needed = 2;
    if (lead == 0xE0) shape.lower = 0xA0;
    if (lead == 0xED) shape.upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    shape.needed = 3;
    if (lead == 0xF0) shape.lower = 0x90;
    if (lead == 0xF4) shape.upper = 0x8F;
  }
  return shape;
}

std::string decodeWhole(std::string_view bytes, bool atStart) {
  Utf8Decoder decoder(atStart);
  std::string text = decoder.decode(bytes);
  text += decoder.finish();
  return text;
}

}  // namespace

std::string decodeUtf8Text(std::string_view bytes) { return decodeWhole(bytes, true); }

std::string wellFormedUtf8(std::string_view bytes) { return decodeWhole(bytes, false); }

std::optional<Utf8Sequence> firstUtf8Sequence(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return Utf8Sequence{lead, 1};
  const SequenceShape shape = shapeOf(lead);
  // A sequence cut short by the end of the text reads as none.
  if (shape.needed == 0 || text.size() <= static_cast<std::size_t>(shape.needed)) {
    return std::nullopt;
  }
  // The lead keeps 6 - needed bits: for C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives U+00E9.
  char32_t codePoint = lead & (0x3F >> shape.needed);
  for (int i = 1; i <= shape.needed; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const unsigned char lower = i == 1 ? shape.lower : 0x80;
    const unsigned char upper = i == 1 ? shape.upper : 0xBF;
    if (byte < lower || byte > upper) return std::nullopt;
    codePoint = codePoint << 6 | (byte & 0x3F);
  }
  return Utf8Sequence{codePoint, static_cast<std::size_t>(shape.needed) + 1};
}

bool isWellFormedUtf8(std::string_view text) {
  while (!text.empty()) {
    std::optional<Utf8Sequence> sequence = firstUtf8Sequence(text);
    if (!sequence) return false;
    text.remove_prefix(sequence->length);
  }
  return true;
}

std::string Utf8Decoder::decode(std::string_view bytes) {
  std::string text;
  text.reserve(held_.size() + bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (needed_ == 0) {
      if (byte < 0x80) {
        std::size_t end = i + 1;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
        append(text, bytes.substr(i, end - i));
        i = end;
        continue;
      }
      // A stray continuation byte, or a lead that starts nothing, gives one U+FFFD per byte.
      begin(byte);
      if (needed_ == 0) append(text, kReplacement);
      ++i;
      continue;
    }
    // The breaking byte is not consumed: with i unchanged it is read again as a possible lead, so
    // E2 82 41 gives U+FFFD and then A.
    if (byte < lower_ || byte > upper_) {
      // One U+FFFD for the beginning; the byte that broke it starts anew.
      needed_ = 0;
      held_.clear();
      append(text, kReplacement);
      continue;
    }
    held_ += static_cast<char>(byte);
    lower_ = 0x80;
    upper_ = 0xBF;
    // Only a complete sequence is written, and in one piece, so a character split between two
    // calls appears in the output of the second.
    if (--needed_ == 0) {
      append(text, held_);
      held_.clear();
    }
    ++i;
  }
  return text;
}

std::string Utf8Decoder::finish() {
  std::string text;
  if (needed_ > 0) {
    needed_ = 0;
    held_.clear();
    append(text, kReplacement);
  }
  return text;
}

void Utf8Decoder::begin(unsigned char lead) {
  const SequenceShape shape = shapeOf(lead);
  needed_ = shape.needed;
  lower_ = shape.lower;
  upper_ = shape.upper;
  if (needed_ > 0) held_.assign(1, static_cast<char>(lead));
}

// The first piece written clears atStart_ whatever it is, so a byte-order mark is dropped only as
// the very first character; it always arrives whole, as a completed held_.
void Utf8Decoder::append(std::string& text, std::string_view decoded) {
  if (atStart_) {
    atStart_ = false;
    if (decoded == kByteOrderMark) return;
  }
  text.append(decoded);
}

}  // namespace quillmark
