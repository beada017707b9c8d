// Checking a file against a minisign signature with a minisign public key, as
// `minisign -V` does. A public-key file is an untrusted comment line and the
// Base64 of "Ed", the 8-byte key id and the 32-byte Ed25519 key. A signature
// file is an untrusted comment line, the Base64 of the algorithm ("Ed" signs the
// file itself, "ED" its BLAKE2b-512 hash), the key id and the 64-byte signature,
// a "trusted comment: " line, and the Base64 of the global signature over the
// signature bytes followed by the trusted comment's text.
//
// Every failure, a malformed file included, throws MinisignError. Thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace quillmark {

class MinisignError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> keyId;
  std::array<std::uint8_t, 32> key;
};

// `file` is the text of a public-key file.
MinisignPublicKey parseMinisignPublicKey(std::string_view file);

// Returns only when `signatureFile` was made by `key`'s secret half over
// `message`, with its trusted comment untouched.
void verifyMinisign(const MinisignPublicKey& key, std::string_view message,
                    std::string_view signatureFile);

}  // namespace quillmark
