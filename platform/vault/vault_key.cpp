/*
 * Derives the 32-byte vault key from the pass phrase and a per-vault salt kept in a file.
 * readOrMakeSalt makes the salt on first use and afterwards insists on exactly 32 bytes.
 * deriveVaultKey runs Argon2id over the pass phrase and that salt. A new salt gives a new key, so
 * a snapshot sealed under the old key no longer opens.
 */
#include "platform/vault/vault_key.hpp"

#include "platform/bounded_read.hpp"
#include "platform/linux/atomic_file.hpp"
#include "ui/text/coding.hpp"

#include <argon2.h>

#include <filesystem>
#include <stdexcept>

namespace quillmark {

namespace {
constexpr std::size_t kSaltSize = 32;
constexpr std::size_t kKeySize = 32;
constexpr std::uint32_t kPasses = 2;
// 19456 KiB is 19 MiB of memory per derivation, with 2 passes over one lane.
constexpr std::uint32_t kMemoryKiB = 19456;
constexpr std::uint32_t kLanes = 1;
}  // namespace

std::string readOrMakeSalt(const std::string& path) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) {
    std::string salt = randomBytes(kSaltSize);
    try {
      // The salt is returned only after it has been written, so no key is derived from a salt that
      // was not stored.
      writeFileAtomically(path, salt);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("the vault has no key: cannot make its salt file: ") +
                               e.what());
    }
    return salt;
  }
  // Any other status error, such as a denied permission, is reported with the same "not a file"
  // message.
  if (error || status.type() != std::filesystem::file_type::regular) {
    throw std::runtime_error("the vault has no key: its salt file " + path + " is not a file");
  }
  std::string salt;
  try {
    // With a limit of 32, readAtMost stops after 33 bytes, so a longer file is reported only as
    // holding more than 32.
    salt = readAtMost(path, kSaltSize);
  } catch (const std::exception& e) {
    throw std::runtime_error("the vault has no key: cannot read its salt file " + path + ": " +
                             e.what());
  }
  if (salt.size() != kSaltSize) {
    std::string held = salt.size() > kSaltSize ? "more than 32 bytes"
                                               : std::to_string(salt.size()) + " bytes";
    throw std::runtime_error("the vault has no key: its salt file " + path + " holds " + held +
                             " instead of 32");
  }
  return salt;
}

SecretBytes deriveVaultKey(std::string_view passphrase, std::string_view salt) {
  SecretBytes key(kKeySize);
  int result = argon2id_hash_raw(kPasses, kMemoryKiB, kLanes, passphrase.data(), passphrase.size(),
                                 salt.data(), salt.size(), key.data(), key.size());
  if (result != ARGON2_OK) {
    throw std::runtime_error(std::string("the vault key cannot be derived: ") +
                             argon2_error_message(result));
  }
  return key;
}

}  // namespace quillmark
