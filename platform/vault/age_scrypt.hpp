// The scrypt (pass phrase) recipient of age v1: "-> scrypt <salt> <work factor>",
// whose body is the 16-byte file key sealed with ChaCha20-Poly1305 under
// scrypt(pass phrase, "age-encryption.org/v1/scrypt" + salt, N = 2^work factor,
// r = 8, p = 1). Deriving costs 128 * 8 * 2^work factor bytes of memory (about
// 515 MiB at 19) and over a second of one core: never on the loop thread.
#pragma once

#include "platform/vault/age_header.hpp"
#include "platform/vault/secret_bytes.hpp"

#include <string_view>

namespace quillmark {

// The highest work factor read: 2^20 costs 1 GiB and a few seconds. Files with
// more (2 GiB and up each step) are refused before any memory is taken.
constexpr int kMaxScryptWorkFactor = 20;

// A stanza with a fresh 16-byte salt that seals `fileKey`.
AgeStanza makeScryptStanza(std::string_view passphrase, const SecretBytes& fileKey, int workFactor);

// The file key. Throws AgeError: header when the stanza is malformed or its work
// factor is out of range, noMatch when the pass phrase does not open it.
SecretBytes openScryptStanza(const AgeStanza& stanza, std::string_view passphrase);

}  // namespace quillmark
