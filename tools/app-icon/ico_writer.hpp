// The ICO container: a directory of images, each stored here as a whole PNG
// file of 32-bit RGBA pixels, which every reader since Windows Vista takes. The
// application icon is such a file of the crest at several sizes.
#pragma once

#include <string>
#include <vector>

namespace quillmark::appicon {

struct IcoImage {
  int width = 0;
  int height = 0;
  std::string png;  // the PNG file's bytes
};

// The ICO file holding the images in the given order. Throws
// std::invalid_argument for no images, or an image whose sides are not 1 to 256
// pixels or whose bytes are not a PNG.
std::string icoFile(const std::vector<IcoImage>& images);

}  // namespace quillmark::appicon
