// HKDF-SHA-256 (RFC 5869) with a 32-byte output, the one length the age format
// derives: its header MAC key and its payload key.
#pragma once

#include "platform/vault/secret_bytes.hpp"

#include <string_view>

namespace quillmark {

SecretBytes hkdfSha256(std::string_view inputKey, std::string_view salt, std::string_view info);

}  // namespace quillmark
