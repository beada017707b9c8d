// Bytes as UTF-8 text, the way a browser decodes them: a byte-order mark at the
// start is dropped and every malformed sequence (its longest valid beginning)
// becomes one U+FFFD. Well-formed input comes back unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

std::string decodeUtf8Text(std::string_view bytes);

// The same for a piece of text that is no file's start: a byte-order mark in
// it stays, as any other character.
std::string wellFormedUtf8(std::string_view bytes);

// The code point that `text` starts with and how many bytes it takes, or none
// when the text does not start with a well-formed UTF-8 sequence: no overlong
// form, surrogate or value past U+10FFFF.
struct Utf8Sequence {
  char32_t codePoint;
  std::size_t length;
};
std::optional<Utf8Sequence> firstUtf8Sequence(std::string_view text);

// Whether the bytes are well-formed UTF-8 throughout (the empty text is).
bool isWellFormedUtf8(std::string_view text);

// The same decoding for bytes that arrive in pieces: the text comes out the
// same however the bytes are cut. A sequence cut by the end of one piece is held
// until the next piece completes or breaks it.
class Utf8Decoder {
 public:
  // `atStart`: the bytes are a file's start, whose byte-order mark is dropped.
  explicit Utf8Decoder(bool atStart = true) : atStart_(atStart) {}
  // The text of `bytes`, less the beginning of a sequence they end in.
  std::string decode(std::string_view bytes);
  // The end of the input: a sequence left unfinished becomes one U+FFFD.
  std::string finish();

 private:
  void begin(unsigned char lead);
  void append(std::string& text, std::string_view decoded);

  std::string held_;  // the beginning of an unfinished sequence
  int needed_ = 0;    // its continuation bytes still to come
  // The range the next continuation byte must lie in, which rules out overlong
  // forms, surrogates and values past U+10FFFF.
  unsigned char lower_ = 0x80;
  unsigned char upper_ = 0xBF;
  bool atStart_;  // a byte-order mark is dropped only here
};

}  // namespace quillmark
