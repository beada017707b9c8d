#include "config/window_icon.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace quillmark {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(WindowIcon, SwapsBlueAndRedAndKeepsTheIconsOwnAlpha) {
  // One pixel is fully transparent, so the mask must not be consulted.
  const Bytes colour = {10, 20, 30, 0, 40, 50, 60, 128};
  const Bytes mask = {255, 255, 255, 0, 0, 0, 0, 0};
  RgbaImage image = iconPixelsToRgba(2, 1, colour, mask);
  EXPECT_EQ(image, (RgbaImage{2, 1, {30, 20, 10, 0, 60, 50, 40, 128}}));
}

TEST(WindowIcon, TakesTheAlphaFromTheMaskWhenEveryAlphaIsZero) {
  const Bytes colour = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
  // Mask pixels as the bitmap is read, four bytes each: their first byte decides.
  const Bytes mask = {0, 0, 0, 0, 255, 255, 255, 0, 0, 9, 9, 9};
  RgbaImage image = iconPixelsToRgba(3, 1, colour, mask);
  EXPECT_EQ(image, (RgbaImage{3, 1, {3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 255}}));
}

TEST(WindowIcon, AnIconWithoutAColourBitmapIsMonochrome) {
  const Bytes mask(16, 0);
  try {
    iconPixelsToRgba(2, 2, std::nullopt, mask);
    FAIL() << "a monochrome icon was converted";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "monochrome icons are not supported");
  }
}

TEST(WindowIcon, BitmapsThatDoNotHoldThePixelsAreRefused) {
  const Bytes pixels(16, 0);  // 2 x 2, every alpha 0
  const Bytes withAlpha = {1, 1, 1, 9, 1, 1, 1, 9, 1, 1, 1, 9, 1, 1, 1, 9};
  const std::function<void()> cases[] = {
      [&] { iconPixelsToRgba(2, 3, pixels, pixels); },
      [&] { iconPixelsToRgba(0, 0, Bytes{}, Bytes{}); },
      [&] { iconPixelsToRgba(2, 2, pixels, std::nullopt); },
      [&] { iconPixelsToRgba(2, 2, pixels, Bytes(12, 0)); },
  };
  for (const auto& convert : cases) EXPECT_THROW(convert(), std::invalid_argument);
  // With alpha of its own the icon needs no mask at all.
  EXPECT_NO_THROW(iconPixelsToRgba(2, 2, withAlpha, std::nullopt));
}

}  // namespace
}  // namespace quillmark
