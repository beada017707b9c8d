// Base64 text for tokens and form values: the URL-safe alphabet without padding,
// and the standard alphabet with padding (keys and signatures).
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

}  // namespace quillmark
