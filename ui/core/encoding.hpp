// Base64 text for tokens and form values: the URL-safe alphabet without padding,
// the standard alphabet with padding (keys and signatures), and the standard
// alphabet without padding (the vault's age headers). Decoding is strict: a text
// whose unused last bits are not zero is refused, so each value has one text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

std::string base64UrlEncode(std::string_view bytes);
// None when the text is not unpadded URL-safe Base64.
std::optional<std::string> base64UrlDecode(std::string_view text);

std::string base64Encode(std::string_view bytes);
// None when the text is not padded standard Base64.
std::optional<std::string> base64Decode(std::string_view text);

std::string base64RawEncode(std::string_view bytes);
// None when the text is not unpadded standard Base64.
std::optional<std::string> base64RawDecode(std::string_view text);

}  // namespace quillmark
