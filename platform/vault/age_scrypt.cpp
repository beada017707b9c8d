/*
 * Wraps and unwraps an age file key with a pass phrase. makeScryptStanza draws a salt, derives a
 * wrapping key with scrypt and seals the file key under it. openScryptStanza checks the stanza's
 * salt, work factor and body size, derives the same key and opens the body back into the file key.
 * Both use wrappingKey and the all-zero nonce, so a stanza opens only with the pass phrase it was
 * made with.
 */
#include "platform/vault/age_scrypt.hpp"

#include "platform/vault/age_error.hpp"
#include "ui/text/coding.hpp"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quillmark {

namespace {

constexpr std::string_view kSaltLabel = "age-encryption.org/v1/scrypt";
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kTagSize = crypto_aead_chacha20poly1305_ietf_ABYTES;

SecretBytes wrappingKey(std::string_view passphrase, std::string_view salt, int workFactor) {
  // The label is prefixed to the salt before it goes to scrypt, so the key differs from a plain
  // scrypt of the same pass phrase and salt.
  std::string labelled = std::string(kSaltLabel) + std::string(salt);
  SecretBytes key(crypto_aead_chacha20poly1305_ietf_KEYBYTES);
  if (crypto_pwhash_scryptsalsa208sha256_ll(
          reinterpret_cast<const std::uint8_t*>(passphrase.data()), passphrase.size(),
          reinterpret_cast<const std::uint8_t*>(labelled.data()), labelled.size(),
          std::uint64_t{1} << workFactor, 8, 1, key.data(), key.size()) != 0) {
    // A failed derivation throws std::runtime_error, not AgeError.
    throw std::runtime_error("scrypt failed: not enough memory for work factor " +
                             std::to_string(workFactor));
  }
  return key;
}

// Decimal without sign or leading zero, in 1 ... kMaxScryptWorkFactor.
int parseWorkFactor(const std::string& text) {
  // At most two digits and no leading zero, so "0", "07" and "100" are refused before any digit is
  // read.
  if (text.empty() || text.size() > 2 || text[0] == '0') {
    badAgeHeader("the scrypt work factor is malformed");
  }
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') badAgeHeader("the scrypt work factor is malformed");
    // For "19": 0 * 10 + 1 = 1, then 1 * 10 + 9 = 19.
    value = value * 10 + (c - '0');
  }
  if (value > kMaxScryptWorkFactor) {
    badAgeHeader("the scrypt work factor " + text + " is above the highest accepted, " +
                 std::to_string(kMaxScryptWorkFactor));
  }
  return value;
}

// The ChaCha20-Poly1305 nonce is all zeros: each wrapping key seals one file key.
const std::array<unsigned char, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> kZeroNonce{};

}  // namespace

AgeStanza makeScryptStanza(std::string_view passphrase, const SecretBytes& fileKey,
                           int workFactor) {
  std::string salt = randomBytes(kSaltSize);
  SecretBytes key = wrappingKey(passphrase, salt, workFactor);
  AgeStanza stanza;
  stanza.type = "scrypt";
  stanza.args = {base64RawEncode(salt), std::to_string(workFactor)};
  // A 16-byte file key plus the 16-byte tag makes 32 bytes, the size openScryptStanza demands.
  stanza.body.resize(fileKey.size() + kTagSize);
  crypto_aead_chacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(stanza.body.data()),
                                            nullptr, fileKey.data(), fileKey.size(), nullptr, 0,
                                            nullptr, kZeroNonce.data(), key.data());
  return stanza;
}

SecretBytes openScryptStanza(const AgeStanza& stanza, std::string_view passphrase) {
  if (stanza.args.size() != 2) badAgeHeader("a scrypt stanza needs a salt and a work factor");
  std::optional<std::string> salt = base64RawDecode(stanza.args[0]);
  if (!salt || salt->size() != kSaltSize) {
    badAgeHeader("the scrypt salt is not 16 bytes in canonical Base64");
  }
  int workFactor = parseWorkFactor(stanza.args[1]);
  // Checked before the costly derivation, and so that only 16 bytes are opened.
  if (stanza.body.size() != kAgeFileKeySize + kTagSize) {
    badAgeHeader("the scrypt stanza body is not 32 bytes");
  }
  SecretBytes key = wrappingKey(passphrase, *salt, workFactor);
  SecretBytes fileKey(kAgeFileKeySize);
  if (crypto_aead_chacha20poly1305_ietf_decrypt(
          fileKey.data(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(stanza.body.data()),
          stanza.body.size(), nullptr, 0, kZeroNonce.data(), key.data()) != 0) {
    // The AEAD cannot tell a wrong pass phrase from a changed salt or body, so all of these end
    // here as noMatch.
    throw AgeError(AgeFailure::noMatch, "the pass phrase does not open this age file");
  }
  return fileKey;
}

}  // namespace quillmark
