// The vault's snapshot: "PARTI", the format version bytes 3 and 0, then an age
// v1 file with one scrypt recipient whose pass phrase is the 32-byte vault key
// and whose plaintext is the LZ4-compressed state. The format fixes the work
// factor at 19; smaller ones are for tests, since each encoding and decoding
// then costs one scrypt of about 1.3 s and 515 MiB. Worker threads only.
#pragma once

#include "platform/vault/secret_bytes.hpp"
#include "platform/vault/vault_state.hpp"

#include <string>
#include <string_view>

namespace quillmark {

constexpr int kSnapshotWorkFactor = 19;

std::string encodeSnapshot(const SecretBytes& key, const VaultState& state, int workFactor);

// Throws std::runtime_error saying why the bytes are not a snapshot that
// `key` opens.
VaultState decodeSnapshot(const SecretBytes& key, std::string_view bytes);

}  // namespace quillmark
