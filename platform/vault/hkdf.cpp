#include "platform/vault/hkdf.hpp"

#include <sodium.h>

#include <string>

namespace quillmark {

namespace {

// libsodium takes no null pointer, even for no bytes.
const unsigned char* bytesOf(std::string_view text) {
  static const unsigned char kNone = 0;
  return text.empty() ? &kNone : reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

SecretBytes hkdfSha256(std::string_view inputKey, std::string_view salt, std::string_view info) {
  // Extract, then the first block of expand: T(1) = HMAC(PRK, info || 0x01).
  SecretBytes pseudoRandomKey(crypto_auth_hmacsha256_BYTES);
  hmacSha256(salt, inputKey, pseudoRandomKey.data());
  SecretBytes out(crypto_auth_hmacsha256_BYTES);
  hmacSha256(pseudoRandomKey.view(), std::string(info) + '\x01', out.data());
  return out;
}

void hmacSha256(std::string_view key, std::string_view message, unsigned char* out) {
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, bytesOf(key), key.size());
  crypto_auth_hmacsha256_update(&state, bytesOf(message), message.size());
  crypto_auth_hmacsha256_final(&state, out);
  sodium_memzero(&state, sizeof state);
}

}  // namespace quillmark
