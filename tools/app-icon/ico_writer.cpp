/*
 * Writes an ICO file whose entries each hold a whole PNG. It emits a 6-byte header, one 16-byte
 * directory entry per image, then the PNG bytes in the same order. Each entry's offset counts from
 * the file's start, so the first PNG begins right after the directory.
 */
#include "tools/app-icon/ico_writer.hpp"

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace quillmark::appicon {

namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;

// ICO fields are little-endian.
void put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
  // The low half goes first, which keeps little-endian order across all four bytes.
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

// The directory's one-byte side, where 0 stands for 256.
char side(int pixels) { return static_cast<char>(pixels == 256 ? 0 : pixels); }

}  // namespace

std::string icoFile(const std::vector<IcoImage>& images) {
  if (images.empty()) throw std::invalid_argument("an icon needs at least one image");
  std::string out;
  put16(out, 0);  // reserved
  put16(out, 1);  // an icon, not a cursor
  put16(out, static_cast<std::uint32_t>(images.size()));
  // Example: three images put the first PNG at 6 + 3 × 16 = 54, and each later one right after the
  // previous one's bytes.
  std::size_t offset = kHeaderSize + kEntrySize * images.size();
  for (const IcoImage& image : images) {
    // A bad image throws before anything is returned, and the partial output is discarded with it.
    if (image.width < 1 || image.width > 256 || image.height < 1 || image.height > 256) {
      throw std::invalid_argument("an icon image must be 1 to 256 pixels on each side");
    }
    if (!image.png.starts_with(kPngSignature)) {
      throw std::invalid_argument("an icon image must be a PNG file");
    }
    out += side(image.width);
    out += side(image.height);
    out += '\0';  // no palette
    out += '\0';  // reserved
    put16(out, 1);  // colour planes
    put16(out, 32);  // bits per pixel
    put32(out, static_cast<std::uint32_t>(image.png.size()));
    put32(out, static_cast<std::uint32_t>(offset));
    offset += image.png.size();
  }
  // Appended in directory order, which the offsets computed above assume.
  for (const IcoImage& image : images) out += image.png;
  return out;
}

}  // namespace quillmark::appicon
