/*
 * Checks icoFile byte by byte: a 6-byte header of reserved 0, type 1 and image count, a 16-byte
 * directory entry per image, then the PNGs back to back in the order given. It also expects
 * std::invalid_argument for image lists no directory can hold.
 */
#include "tools/app-icon/ico_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quillmark::appicon {
namespace {

// The PNG signature; image bytes that lack it are refused in the second test.
const std::string kPng = "\x89PNG\r\n\x1a\n";

std::uint32_t read16(const std::string& bytes, std::size_t at) {
  // Little-endian: bytes 0x10 0x01 read as 0x0110, which is 272.
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
}

std::uint32_t read32(const std::string& bytes, std::size_t at) {
  return read16(bytes, at) | read16(bytes, at + 2) << 16;
}

TEST(IcoFile, ListsEachPngWithItsSizeAndWhereItLies) {
  std::string small = kPng + "small";
  std::string large = kPng + std::string(300, 'L');
  std::string ico = icoFile({{16, 16, small}, {256, 256, large}});

  EXPECT_EQ(read16(ico, 0), 0u);
  EXPECT_EQ(read16(ico, 2), 1u) << "an icon";
  EXPECT_EQ(read16(ico, 4), 2u) << "two images";
  struct Entry {
    int side;  // as the directory writes it: 0 stands for 256
    std::string png;
    std::uint32_t offset;
  };
  // The first PNG follows the 6-byte header and two 16-byte entries, at 38; small is 8 + 5 = 13
  // bytes, so the second starts at 51.
  const Entry entries[] = {{16, small, 6 + 2 * 16}, {0, large, 6 + 2 * 16 + static_cast<std::uint32_t>(small.size())}};
  for (std::size_t i = 0; i < 2; ++i) {
    std::size_t at = 6 + 16 * i;
    const Entry& e = entries[i];
    EXPECT_EQ(static_cast<std::uint8_t>(ico[at]), e.side) << i;
    EXPECT_EQ(static_cast<std::uint8_t>(ico[at + 1]), e.side) << i;
    EXPECT_EQ(read16(ico, at + 4), 1u) << "one colour plane";
    EXPECT_EQ(read16(ico, at + 6), 32u) << "bits per pixel";
    EXPECT_EQ(read32(ico, at + 8), e.png.size()) << i;
    EXPECT_EQ(read32(ico, at + 12), e.offset) << i;
    EXPECT_EQ(ico.substr(e.offset, e.png.size()), e.png) << i;
  }
  EXPECT_EQ(ico.size(), 6 + 2 * 16 + small.size() + large.size());
}

TEST(IcoFile, RefusesWhatNoIconDirectoryCanHold) {
  // An empty list, a zero width, a side of 257 above the 256 limit, and bytes without the PNG
  // signature.
  const std::vector<IcoImage> cases[] = {
      {},
      {{0, 16, kPng}},
      {{257, 257, kPng}},
      {{16, 16, "BM not a png"}},
  };
  for (const auto& images : cases) EXPECT_THROW(icoFile(images), std::invalid_argument);
}

}  // namespace
}  // namespace quillmark::appicon
