// quillmark-preview: serves the page on 127.0.0.1 to an ordinary browser and
// shows the example screens in it, for development. "--port N" chooses the
// port (0: any free one); it writes the address to standard output once it
// serves, and ends on an interrupt.
#include "platform/glib_loop.hpp"
#include "preview/example_screens.hpp"
#include "preview/preview_options.hpp"
#include "preview/preview_server.hpp"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

gboolean quit(gpointer run) {
  g_main_loop_quit(static_cast<GMainLoop*>(run));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned port = 0;
  try {
    port = quillmark::previewPort(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "quillmark-preview: %s\n%s\n", error.what(), quillmark::kPreviewUsage);
    return 2;
  }
  try {
    quillmark::GlibLoop loop;
    quillmark::PreviewServer server(loop, quillmark::builtExampleScreens(), port);
    std::printf("Quillmark example screens: %s\n", server.url().c_str());
    std::fflush(stdout);
    GMainLoop* run = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGINT, &quit, run);
    g_unix_signal_add(SIGTERM, &quit, run);
    g_main_loop_run(run);
    g_main_loop_unref(run);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quillmark-preview: %s\n", error.what());
    return 1;
  }
  return 0;
}
