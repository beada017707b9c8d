/*
 * Turns a vault state into snapshot bytes and back. Encoding serialises, compresses and seals the
 * result as an age file with the vault key as pass phrase, behind the magic and version bytes.
 * Decoding checks those bytes and runs the steps in reverse. Each intermediate buffer is wiped
 * when its scope ends, including when a step throws.
 */
#include "platform/vault/snapshot.hpp"

#include "platform/vault/age_error.hpp"
#include "platform/vault/age_file.hpp"
#include "platform/vault/state_compression.hpp"

#include <stdexcept>

namespace quillmark {

namespace {
constexpr std::string_view kMagic = "PARTI";
constexpr std::string_view kVersion("\x03\x00", 2);
}  // namespace

std::string encodeSnapshot(const SecretBytes& key, const VaultState& state, int workFactor) {
  std::string serialised = serialiseVaultState(state);
  WipeOnExit wipeSerialised(serialised);
  std::string compressed = compressVaultState(serialised);
  WipeOnExit wipeCompressed(compressed);
  return std::string(kMagic) + std::string(kVersion) +
         encryptAgeFile(key.view(), compressed, workFactor);
}

VaultState decodeSnapshot(const SecretBytes& key, std::string_view bytes) {
  if (bytes.substr(0, kMagic.size()) != kMagic) {
    throw std::runtime_error("not a vault snapshot: it does not start with PARTI");
  }
  if (bytes.substr(kMagic.size(), kVersion.size()) != kVersion) {
    throw std::runtime_error("the vault snapshot has an unknown format version");
  }
  std::string compressed;
  WipeOnExit wipeCompressed(compressed);
  // compressed is declared before the try so that its WipeOnExit also covers the text
  // decryptAgeFile returns.
  try {
    compressed = decryptAgeFile(key.view(), bytes.substr(kMagic.size() + kVersion.size()));
  } catch (const AgeError& e) {
    if (e.kind() == AgeFailure::noMatch) {
      // The key comes from the pass phrase and the salt, so one of them changed.
      throw std::runtime_error(
          std::string("the vault snapshot does not open with this key (was it made with another "
                      "pass phrase or salt?): ") +
          e.what());
    }
    // Every other AgeError kind means the bytes themselves are bad; exceptions that are not
    // AgeError pass through unchanged.
    throw std::runtime_error(std::string("the vault snapshot is damaged: ") + e.what());
  }
  std::string serialised = decompressVaultState(compressed);
  WipeOnExit wipeSerialised(serialised);
  return parseVaultState(serialised);
}

}  // namespace quillmark
