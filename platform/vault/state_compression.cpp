/*
 * Compresses the vault state into an LZ4 block behind a 4-byte size, and restores it.
 * compressVaultState writes the size little-endian, then the block. decompressVaultState reads the
 * size back and refuses one that is too large or more than the block can expand to. Only then does
 * it allocate and decompress, demanding exactly that many bytes.
 */
#include "platform/vault/state_compression.hpp"

#include "platform/vault/secret_bytes.hpp"

#include <lz4.h>

#include <cstdint>
#include <stdexcept>

namespace quillmark {

namespace {

constexpr std::size_t kSizePrefix = 4;
// An LZ4 sequence of n bytes can stand for at most about 255 * n bytes.
constexpr std::size_t kMaxExpansion = 255;

[[noreturn]] void damaged(const std::string& why) {
  throw std::runtime_error("the vault's contents are damaged: " + why);
}

}  // namespace

std::string compressVaultState(std::string_view state) {
  // The limit also keeps the size within the int that LZ4 takes.
  if (state.size() > kMaxVaultStateSize) throw std::length_error("the vault is too large to store");
  auto size = static_cast<int>(state.size());
  std::string out(kSizePrefix + static_cast<std::size_t>(LZ4_compressBound(size)), '\0');
  // A 300-byte state is written as the bytes 0x2c 0x01 0x00 0x00.
  for (std::size_t i = 0; i < kSizePrefix; ++i) out[i] = static_cast<char>((state.size() >> (8 * i)) & 0xff);
  int written = LZ4_compress_default(state.data(), out.data() + kSizePrefix, size,
                                     static_cast<int>(out.size() - kSizePrefix));
  if (written <= 0) throw std::runtime_error("the vault's contents could not be compressed");
  out.resize(kSizePrefix + static_cast<std::size_t>(written));
  return out;
}

std::string decompressVaultState(std::string_view compressed) {
  if (compressed.size() < kSizePrefix) damaged("the size is missing");
  std::size_t size = 0;
  // Reads from byte 3 down to byte 0, so byte 0 ends lowest, undoing the little-endian write.
  for (std::size_t i = kSizePrefix; i-- > 0;) {
    size = (size << 8) | static_cast<unsigned char>(compressed[i]);
  }
  std::string_view block = compressed.substr(kSizePrefix);
  // A 10-byte block can claim at most 2550 bytes.
  if (size > kMaxVaultStateSize || size > block.size() * kMaxExpansion) {
    damaged("the stated size " + std::to_string(size) + " is impossible");
  }
  std::string out(size, '\0');
  int read = LZ4_decompress_safe(block.data(), out.data(), static_cast<int>(block.size()),
                                 static_cast<int>(size));
  // A short result is refused too, so the stated size must be exact.
  if (read < 0 || static_cast<std::size_t>(read) != size) {
    wipe(out);
    damaged("the compressed block is broken");
  }
  return out;
}

}  // namespace quillmark
