// The default window icon. The shell gives it to the window, and the interface
// makes the tray icon from it. On Linux it is the program's own icon, embedded at
// build time; on Windows it is read from the executable's icon resource, whose
// bitmaps iconPixelsToRgba turns into the same form. A failure there leaves the
// program without a default icon; it is no failure of the start.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillmark {

// Rows top to bottom, four bytes a pixel: red, green, blue, alpha.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

RgbaImage embeddedWindowIcon();

// An icon's colour bitmap (blue, green, red, alpha bytes) as RGBA. When every
// alpha is 0 the alpha comes from the mask bitmap, read the same way (four bytes
// a pixel): 255 where the mask pixel's first byte is 0, else 0. Throws
// std::runtime_error "monochrome icons are not supported" without a colour bitmap,
// and std::invalid_argument when a bitmap does not hold width x height pixels or
// the mask is needed and missing.
RgbaImage iconPixelsToRgba(int width, int height,
                           std::optional<std::span<const std::uint8_t>> colour,
                           std::optional<std::span<const std::uint8_t>> mask);

}  // namespace quillmark
