// The vault key: Argon2id (version 0x13, 19,456 KiB, 2 passes, 1 lane, 32-byte
// tag) of the pass phrase and the 32-byte salt kept in the salt file. The salt
// file is made once, from a secure random source, when it is missing, and never
// changed afterwards: a new salt would lock every existing snapshot. Blocking
// (file access, about 20 ms of hashing): worker threads only.
#pragma once

#include "platform/vault/secret_bytes.hpp"

#include <string>
#include <string_view>

namespace quillmark {

// The salt in the file at `path`, made when there is none. Throws
// std::runtime_error when the file is not exactly 32 bytes, cannot be read, or
// is missing and cannot be written.
std::string readOrMakeSalt(const std::string& path);

SecretBytes deriveVaultKey(std::string_view passphrase, std::string_view salt);

}  // namespace quillmark
