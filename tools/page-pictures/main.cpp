// quillmark-page-pictures: draws one of the page's SVG drawings (librsvg
// through gdk-pixbuf) into PNG pictures at build time, one per size given.
// The window paints in software: an SVG background is drawn anew, its filter
// and all, whenever what lies over it repaints, and an SVG image keeps a
// document and the engine's SVG code in the page for as long as it shows; a
// picture is only copied.
//
//   quillmark-page-pictures <drawing.svg> <size> <out.png> [<size> <out.png> ...]
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

void draw(const char* svg, int size, const char* png) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(svg, size, size, &error);
  if (pixbuf != nullptr) gdk_pixbuf_save(pixbuf, png, "png", &error, nullptr);
  if (pixbuf != nullptr) g_object_unref(pixbuf);
  if (error == nullptr) return;
  std::string message = std::string("cannot draw ") + png + " from " + svg + ": " + error->message;
  g_error_free(error);
  throw std::runtime_error(message);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr,
                 "usage: quillmark-page-pictures <drawing.svg> <size> <out.png> [<size> <out.png> ...]\n");
    return 2;
  }
  try {
    for (int i = 2; i < argc; i += 2) draw(argv[1], std::stoi(argv[i]), argv[i + 1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quillmark-page-pictures: %s\n", error.what());
    return 1;
  }
  return 0;
}
