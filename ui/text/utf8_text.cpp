#include "ui/text/utf8_text.hpp"

namespace quillmark {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string decodeWhole(std::string_view bytes, bool atStart) {
  Utf8Decoder decoder(atStart);
  std::string text = decoder.decode(bytes);
  text += decoder.finish();
  return text;
}

}  // namespace

std::string decodeUtf8Text(std::string_view bytes) { return decodeWhole(bytes, true); }

std::string wellFormedUtf8(std::string_view bytes) { return decodeWhole(bytes, false); }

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
      begin(byte);
      if (needed_ == 0) append(text, kReplacement);
      ++i;
      continue;
    }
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
  lower_ = 0x80;
  upper_ = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed_ = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed_ = 2;
    if (lead == 0xE0) lower_ = 0xA0;
    if (lead == 0xED) upper_ = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed_ = 3;
    if (lead == 0xF0) lower_ = 0x90;
    if (lead == 0xF4) upper_ = 0x8F;
  } else {
    return;  // no sequence starts with this byte
  }
  held_.assign(1, static_cast<char>(lead));
}

void Utf8Decoder::append(std::string& text, std::string_view decoded) {
  if (atStart_) {
    atStart_ = false;
    if (decoded == kByteOrderMark) return;
  }
  text.append(decoded);
}

}  // namespace quillmark
