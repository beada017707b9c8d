// HKDF-SHA-256 (RFC 5869) with a 32-byte output, the one length the age format
// derives: its header MAC key and its payload key; and the HMAC-SHA-256 it is
// built on, which also makes the header's MAC.
#pragma once

#include "platform/vault/secret_bytes.hpp"

#include <string_view>

namespace quillmark {

SecretBytes hkdfSha256(std::string_view inputKey, std::string_view salt, std::string_view info);

// Writes the 32-byte HMAC-SHA-256 of `message` under `key` to `out`.
void hmacSha256(std::string_view key, std::string_view message, unsigned char* out);

}  // namespace quillmark
