/*
 * Reorders an RGBA icon's bytes into the tray protocol's ARGB order, after checking that the
 * buffer holds exactly width times height pixels.
 */
#include "platform/tray_pixmap.hpp"

#include <stdexcept>

namespace quillmark {

std::vector<std::uint8_t> argbPixmap(const RgbaImage& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
    throw std::invalid_argument("the icon's pixels do not match its size");
  }
  std::vector<std::uint8_t> argb(icon.rgba.size());
  // Alpha moves to the front of each pixel: the RGBA bytes 10,20,30,255 become 255,10,20,30.
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    argb[i] = icon.rgba[i + 3];
    argb[i + 1] = icon.rgba[i];
    argb[i + 2] = icon.rgba[i + 1];
    argb[i + 3] = icon.rgba[i + 2];
  }
  return argb;
}

}  // namespace quillmark
