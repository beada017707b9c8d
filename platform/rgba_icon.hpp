// An icon as plain pixels: rows top to bottom, each pixel red, green, blue and
// alpha bytes (not premultiplied).
#pragma once

#include <cstdint>
#include <vector>

namespace quillmark {

struct RgbaIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

}  // namespace quillmark
