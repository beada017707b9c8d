// The application icon as the page's files hold it, and the default window
// icon, read back with gdk-pixbuf: an independent reader of what the build drew.
#include "config/application_context.hpp"
#include "platform/embedded_assets.hpp"
#include "platform/page_files.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// One image of an ICO file: its side in pixels, its bits per pixel and its PNG bytes.
struct IconEntry {
  int side = 0;
  int bitsPerPixel = 0;
  std::string png;
};

// Reads count bytes from at as a little-endian number, e.g. bytes 0x10 0x00 give 16; a read past
// the end throws from at().
std::uint32_t little(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
  return value;
}

// Walks the ICO directory: the entry count sits at offset 4, and 16-byte entries start at 6, each
// with its width byte, bits per pixel at +6, data size at +8 and data offset at +12.
std::vector<IconEntry> entriesOf(const std::string& ico) {
  std::vector<IconEntry> entries;
  for (std::uint32_t i = 0; i < little(ico, 4, 2); ++i) {
    std::size_t at = 6 + 16 * i;
    int side = static_cast<std::uint8_t>(ico.at(at));
    // A width byte of 0 stands for 256 pixels in the ICO format.
    entries.push_back({side == 0 ? 256 : side, static_cast<int>(little(ico, at + 6, 2)),
                       ico.substr(little(ico, at + 12, 4), little(ico, at + 8, 4))});
  }
  return entries;
}

using Pixbuf = std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)>;

// Returns null when the bytes do not decode as PNG; the extra reference keeps the pixbuf alive
// after the loader that owns it is released.
Pixbuf decodePng(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf != nullptr) g_object_ref(pixbuf);
  g_object_unref(loader);
  return {pixbuf, &g_object_unref};
}

// Rows top to bottom, red, green, blue, alpha.
std::vector<std::uint8_t> rgbaOf(GdkPixbuf* pixbuf) {
  int width = gdk_pixbuf_get_width(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y) {
    // Copies width * 4 bytes per row, dropping the rowstride padding; this takes four channels for
    // granted, which the first test checks with has_alpha.
    rgba.insert(rgba.end(), pixels + y * stride, pixels + y * stride + width * 4);
  }
  return rgba;
}

// The assets and policy are built once and reused; value() throws if the page files hold no
// favicon.
std::string favicon() {
  static const EmbeddedAssets assets = embeddedAssets();
  static const SecurityPolicy policy{};
  return PageFiles(assets, policy).find("/favicon.ico").value().bytes;
}

TEST(AppIcon, HoldsTheCrestAtEverySizeOfTheIconGroup) {
  std::vector<int> sides;
  for (const IconEntry& entry : entriesOf(favicon())) {
    sides.push_back(entry.side);
    EXPECT_EQ(entry.bitsPerPixel, 32) << entry.side;
    Pixbuf pixbuf = decodePng(entry.png);
    ASSERT_TRUE(pixbuf) << "the " << entry.side << "-pixel image is no PNG";
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf.get()), entry.side);
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf.get()), entry.side);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf.get()));
    // The shield stands on a transparent ground and fills the middle.
    std::vector<std::uint8_t> rgba = rgbaOf(pixbuf.get());
    // Index of the alpha byte of pixel (x, y), e.g. (0, 15) in a 16-pixel image is (15 * 16 + 0) *
    // 4 + 3 = 963.
    auto alphaAt = [&](int x, int y) { return rgba[(static_cast<std::size_t>(y) * entry.side + x) * 4 + 3]; };
    // The bottom-left corner must be fully transparent and the centre fully opaque.
    EXPECT_EQ(alphaAt(0, entry.side - 1), 0) << entry.side;
    EXPECT_EQ(alphaAt(entry.side / 2, entry.side / 2), 255) << entry.side;
  }
  // The sizes must appear in exactly this order in the directory.
  EXPECT_EQ(sides, (std::vector<int>{16, 24, 32, 48, 64, 256}));
}

TEST(AppIcon, TheDefaultWindowIconIsItsSixtyFourPixelImage) {
  // Built with no assets, yet it must still carry a default window icon equal to the favicon's
  // 64-pixel image.
  static const ApplicationContext context = build_context({});
  ASSERT_TRUE(context.defaultWindowIcon);
  for (const IconEntry& entry : entriesOf(favicon())) {
    if (entry.side != 64) continue;
    Pixbuf pixbuf = decodePng(entry.png);
    ASSERT_TRUE(pixbuf);
    EXPECT_EQ(*context.defaultWindowIcon, (RgbaImage{64, 64, rgbaOf(pixbuf.get())}));
    return;
  }
  ADD_FAILURE() << "no 64-pixel image";
}

}  // namespace
}  // namespace quillmark
