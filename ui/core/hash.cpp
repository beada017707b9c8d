/*
 * SHA-256 through libsodium: one-shot digests as raw bytes or lower-case hex, and a Sha256 class
 * whose libsodium state sits behind a pointer, so the header needs no libsodium types.
 */
#include "ui/core/hash.hpp"

#include <sodium.h>

#include <cstring>

namespace quillmark {

struct Sha256::State {
  crypto_hash_sha256_state sha;
};

namespace {
std::string hexOf(const unsigned char* digest) {
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, crypto_hash_sha256_BYTES);
  // sodium_bin2hex also writes a terminating zero, hence the extra buffer byte; the string keeps
  // only the 64 digits.
  return std::string(hex, crypto_hash_sha256_BYTES * 2);
}
}  // namespace

std::string sha256Digest(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string sha256Hex(std::string_view bytes) {
  std::string digest = sha256Digest(bytes);
  return hexOf(reinterpret_cast<const unsigned char*>(digest.data()));
}

// 16 hex digits cover the first 8 bytes of the digest.
std::string shortHash(std::string_view bytes) { return sha256Hex(bytes).substr(0, 16); }

Sha256::Sha256() : state_(std::make_unique<State>()) { crypto_hash_sha256_init(&state_->sha); }

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  crypto_hash_sha256_update(&state_->sha, reinterpret_cast<const unsigned char*>(bytes.data()),
                            bytes.size());
}

std::string Sha256::finishHex() {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state_->sha, digest);
  return hexOf(digest);
}

}  // namespace quillmark
