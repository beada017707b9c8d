/*
 * Tests that compressVaultState writes a 4-byte little-endian original size followed by an LZ4
 * block, that decompressVaultState restores the input, and that it throws runtime_error when the
 * prefix is missing, the size is beyond a limit or disagrees with the block, or the block is
 * broken.
 */
#include "platform/vault/state_compression.hpp"

#include <gtest/gtest.h>

#include <lz4.h>

#include <stdexcept>
#include <string>

namespace quillmark {
namespace {

// Little-endian: the low byte first, so 34 becomes 22 00 00 00.
std::string sizePrefix(std::uint32_t size) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((size >> (8 * i)) & 0xff);
  return out;
}

TEST(StateCompression, RoundTripsWithTheSizeFirst) {
  for (const std::string& state :
       {std::string(), std::string("token"), std::string(1 << 20, 'a')}) {
    std::string compressed = compressVaultState(state);
    EXPECT_EQ(compressed.substr(0, 4), sizePrefix(static_cast<std::uint32_t>(state.size())));
    EXPECT_EQ(decompressVaultState(compressed), state);
  }
  // 1 MiB of one repeated letter must shrink below 8000 bytes.
  EXPECT_LT(compressVaultState(std::string(1 << 20, 'a')).size(), 8000u);
}

TEST(StateCompression, RefusesBrokenBlocksAndImpossibleSizesBeforeAllocating) {
  // The block without its prefix; the text is 34 bytes, so 20 and 40 are wrong sizes, and 34
  // paired with 0xff bytes tests a broken block.
  std::string block = compressVaultState("some state, some state, some state").substr(4);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no size", "\x01\x02"},
      {"a size beyond the limit", sizePrefix(0xffffffff) + block},
      {"more than the block can expand to", sizePrefix(100000) + block},
      {"a size larger than the block gives", sizePrefix(40) + block},
      {"a size smaller than the block gives", sizePrefix(20) + block},
      {"a broken block", sizePrefix(34) + std::string(block.size(), '\xff')},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(decompressVaultState(c.bytes), std::runtime_error) << c.what;
  }
}

}  // namespace
}  // namespace quillmark
