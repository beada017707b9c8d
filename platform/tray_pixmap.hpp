// The tray protocol's icon pixels: ARGB32 in network byte order, that is the
// bytes alpha, red, green, blue for each pixel.
#pragma once

#include "platform/rgba_icon.hpp"

#include <cstdint>
#include <vector>

namespace quillmark {

// Throws std::invalid_argument when the pixel data does not fit the size.
std::vector<std::uint8_t> argbPixmap(const RgbaIcon& icon);

}  // namespace quillmark
