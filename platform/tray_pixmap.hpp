// The tray protocol's icon pixels: ARGB32 in network byte order, that is the
// bytes alpha, red, green, blue for each pixel.
#pragma once

#include "config/window_icon.hpp"

#include <cstdint>
#include <vector>

namespace quillmark {

// Throws std::invalid_argument when the pixel data does not fit the size.
std::vector<std::uint8_t> argbPixmap(const RgbaImage& icon);

}  // namespace quillmark
