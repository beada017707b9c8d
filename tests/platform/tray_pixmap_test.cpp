/*
 * Checks that argbPixmap moves each RGBA pixel's alpha byte to the front, and that it refuses
 * pixel data whose size does not fit the image.
 */
#include "platform/tray_pixmap.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(ArgbPixmap, PutsAlphaFirstForEachPixel) {
  RgbaImage icon{2, 1, {0x11, 0x22, 0x33, 0xff, 0xaa, 0xbb, 0xcc, 0x00}};
  EXPECT_EQ(argbPixmap(icon),
            (std::vector<std::uint8_t>{0xff, 0x11, 0x22, 0x33, 0x00, 0xaa, 0xbb, 0xcc}));
}

TEST(ArgbPixmap, RefusesPixelsThatDoNotMatchTheSize) {
  // The last case is refused even though -1 by -4 multiplies to 4 pixels, which is 16 bytes, so a
  // negative size is refused on its own and not only by the product.
  for (const RgbaImage& icon : {RgbaImage{2, 2, std::vector<std::uint8_t>(12)},
                               RgbaImage{0, 0, {}}, RgbaImage{-1, -4, std::vector<std::uint8_t>(16)}}) {
    EXPECT_THROW(argbPixmap(icon), std::invalid_argument);
  }
}

}  // namespace
}  // namespace quillmark
