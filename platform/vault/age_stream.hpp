// The payload of an age v1 file: a 16-byte nonce, then the plaintext in STREAM
// chunks of 64 KiB, each sealed with ChaCha20-Poly1305 under the payload key
// (HKDF-SHA-256 of the file key, salted with the nonce). The last chunk is
// marked final, so a payload cut short, extended or reordered fails to open.
#pragma once

#include "platform/vault/secret_bytes.hpp"

#include <string>
#include <string_view>

namespace quillmark {

// A fresh nonce and the sealed chunks of `plaintext`.
std::string sealAgePayload(const SecretBytes& fileKey, std::string_view plaintext);

// The plaintext of `payload` (nonce first). Throws AgeError: header when the
// nonce is missing or short, payload when any chunk fails to open or the
// chunks do not end with exactly one final chunk.
std::string openAgePayload(const SecretBytes& fileKey, std::string_view payload);

}  // namespace quillmark
