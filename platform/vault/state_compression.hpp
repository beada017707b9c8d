// The vault's state travels compressed in the LZ4 block format. A block stores
// no size of its own, so a 32-bit little-endian size of the original goes
// first; reading checks it against kMaxVaultStateSize and against what the
// block can expand to before anything is allocated.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmark {

// Far above a vault of tokens, far below what would strain memory.
constexpr std::size_t kMaxVaultStateSize = 16 * 1024 * 1024;

std::string compressVaultState(std::string_view state);

// Throws std::runtime_error when `compressed` is not such a block.
std::string decompressVaultState(std::string_view compressed);

}  // namespace quillmark
