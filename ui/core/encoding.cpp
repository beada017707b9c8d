/*
 * Wraps libsodium's Base64 routines; each public function only chooses the alphabet and padding
 * variant.
 */
#include "ui/core/encoding.hpp"

#include <sodium.h>

namespace quillmark {

namespace {
std::string encode(std::string_view bytes, int variant) {
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::optional<std::string> decode(std::string_view text, int variant) {
  // Every 4 characters decode to at most 3 bytes, and the slack covers a partial group: 6
  // characters give room for 6*3/4+3 = 7 bytes.
  std::string out(text.size() * 3 / 4 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are ignored, and end must reach the last character, so trailing text that
  // libsodium stops before makes the whole input fail.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, variant) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  // Cut down to the byte count libsodium reports.
  out.resize(length);
  return out;
}
}  // namespace

std::string base64UrlEncode(std::string_view bytes) {
  return encode(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}
std::optional<std::string> base64UrlDecode(std::string_view text) {
  return decode(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}
std::string base64Encode(std::string_view bytes) {
  return encode(bytes, sodium_base64_VARIANT_ORIGINAL);
}
std::optional<std::string> base64Decode(std::string_view text) {
  return decode(text, sodium_base64_VARIANT_ORIGINAL);
}
std::string base64RawEncode(std::string_view bytes) {
  return encode(bytes, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
}
std::optional<std::string> base64RawDecode(std::string_view text) {
  return decode(text, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
}

}  // namespace quillmark
