/*
 * Supplies the default window icon in one RGBA form. The build-time pixel table is copied as it
 * is. A Windows icon's colour bitmap is converted from blue-green-red order, and its alpha is
 * taken from the mask when the colour bitmap carries none.
 */
#include "config/window_icon.hpp"

#include <utility>
#include <iterator>
#include <stdexcept>

#include "quillmark/window_icon_pixels.hpp"

namespace quillmark {

// Fails the build unless the embedded table holds exactly width × height pixels of four bytes
// each.
static_assert(sizeof(build::kWindowIconRgba) ==
              static_cast<std::size_t>(build::kWindowIconWidth * build::kWindowIconHeight * 4));

RgbaImage embeddedWindowIcon() {
  return {build::kWindowIconWidth, build::kWindowIconHeight,
          {std::begin(build::kWindowIconRgba), std::end(build::kWindowIconRgba)}};
}

RgbaImage iconPixelsToRgba(int width, int height,
                           std::optional<std::span<const std::uint8_t>> colour,
                           std::optional<std::span<const std::uint8_t>> mask) {
  if (!colour) throw std::runtime_error("monochrome icons are not supported");
  if (width < 1 || height < 1) throw std::invalid_argument("the icon has no pixels");
  // Converts to size_t before multiplying, so the product is not computed in int. For example, a
  // 32 × 32 icon needs 4096 bytes.
  std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (colour->size() != bytes) {
    throw std::invalid_argument("the icon's colour bitmap does not hold its pixels");
  }
  RgbaImage image{width, height, {colour->begin(), colour->end()}};
  std::vector<std::uint8_t>& px = image.rgba;

  bool noAlpha = true;
  // Stops at the first nonzero alpha. A single such pixel is enough for the colour bitmap's alpha
  // to be kept as it is.
  for (std::size_t i = 3; i < bytes && noAlpha; i += 4) noAlpha = px[i] == 0;
  if (noAlpha) {
    // Icons made before alpha channels keep their transparency in the mask.
    if (!mask || mask->size() != bytes) {
      throw std::invalid_argument("the icon's mask bitmap does not hold its pixels");
    }
    // A mask byte of 0 marks an opaque pixel (alpha 255); any other value marks a transparent one.
    for (std::size_t i = 0; i < bytes; i += 4) px[i + 3] = (*mask)[i] == 0 ? 255 : 0;
  }
  // Swaps the first and third byte of each pixel, turning blue-green-red into red-green-blue;
  // alpha stays where it is.
  for (std::size_t i = 0; i < bytes; i += 4) std::swap(px[i], px[i + 2]);
  return image;
}

}  // namespace quillmark
