// The page's look in the program's own web view (WebKitGTK, what users run):
// the runtime starts, the components render into it, pictures the icon host
// cannot give fall back to the glyphs through the bridge, and a picture of the
// result is left in build/artifacts/page-look-webkit.png for a person to judge.
#include "config/application_context.hpp"
#include "platform/embedded_assets.hpp"
#include "platform/glib_loop.hpp"
#include "platform/linux/web_view.hpp"
#include "platform/page_files.hpp"
#include "tests/support/host/gtk_desktop.hpp"
#include "tests/support/host/sample_page.hpp"
#include "ui/screens/page_message.hpp"
#include "ui/screens/screen.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quillmark {
namespace {

using testing::evaluate;
using testing::iterateUntil;

// Wires a real WebView to a Screen over SamplePage in the same way the application does: the
// page's messages drive rendering and actions. It then checks computed styles in the theme and
// writes a snapshot for a person to look at.
TEST(PageLookInWebViewTest, TheTitleBarAndTheOwnerLinesInTheTheme) {
  testing::gtkDesktop();
  GlibLoop loop;
  const ApplicationContext context = build_context(embeddedAssets());
  PageFiles files(context.assets, context.security);
  WebView view(files, Colour{6, 7, 12, 255});
  NoWindowControls controls;
  TitleBarActions actions(controls);
  testing::SamplePage root(actions);
  // Every render the screen makes goes to the page as an HTML string through view.render.
  Screen screen(root, [&view](const std::string& html) { view.render(html); });
  bool ready = false;
  view.onMessage([&](const std::string& text) {
    std::optional<PageMessage> message = parsePageMessage(text);
    // Text that does not parse as a page message is ignored rather than failing the test.
    if (!message) return;
    if (message->kind == PageMessage::Kind::Ready) {
      ready = true;
      // The first render is sent only once the page reports Ready, so the runtime is there to take
      // it.
      screen.render();
    } else if (message->kind == PageMessage::Kind::Action) {
      screen.dispatch(message->action, message->value);
    }
  });
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Fixes the window's size, and with it the size of the snapshot written below.
  gtk_window_set_default_size(GTK_WINDOW(window), 420, 680);
  gtk_container_add(GTK_CONTAINER(window), view.widget());
  gtk_widget_show_all(window);
  view.load("/index.html");

  ASSERT_TRUE(iterateUntil([&] { return ready; })) << "the runtime never said it runs";
  // Nothing serves the icon host here: every badge ends on its glyph.
  ASSERT_TRUE(iterateUntil([&] {
    // Waits for three things at once, so the snapshot shows a settled page: badges exist, none
    // still holds an img (each fell back to its glyph), and every font has loaded. The limit is
    // raised to 60 seconds.
    return evaluate(view.view(), "document.querySelectorAll('app-class-badge').length > 0 && "
                                 "document.querySelectorAll('app-class-badge img').length === 0 && "
                                 "document.fonts.status === 'loaded'") == "true";
  }, std::chrono::seconds(60)));
  EXPECT_EQ(evaluate(view.view(), "getComputedStyle(document.querySelector('app-title-bar')).height"), "\"40px\"");
  // Picks the badge whose inline style carries the class colour and checks that its border shows
  // that same colour, in rgb form.
  EXPECT_EQ(evaluate(view.view(), "getComputedStyle(document.querySelector(\"app-class-badge[style*='#AAD372']\"))"
                                  ".borderTopColor"),
            "\"rgb(170, 211, 114)\"")
      << "the class colour reaches the badge";
  EXPECT_EQ(evaluate(view.view(), "getComputedStyle(document.querySelector('app-class-badge.account')).color"),
            "\"rgb(255, 209, 0)\"");

  cairo_surface_t* picture = nullptr;
  // The snapshot arrives asynchronously. The callback stores the surface into picture, and a
  // failed snapshot leaves it null, so the wait below ends with "no snapshot".
  webkit_web_view_get_snapshot(
      view.view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer out) {
        *static_cast<cairo_surface_t**>(out) =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
      },
      &picture);
  ASSERT_TRUE(iterateUntil([&] { return picture != nullptr; })) << "no snapshot";
  // The artifacts folder sits beside the binary directory, under the same parent, and is created
  // if it is absent.
  std::filesystem::path artifacts = std::filesystem::path(QUILLMARK_BIN_DIR).parent_path() / "artifacts";
  std::filesystem::create_directories(artifacts);
  EXPECT_EQ(cairo_surface_write_to_png(picture, (artifacts / "page-look-webkit.png").c_str()), CAIRO_STATUS_SUCCESS);
  // The surface is released only after it has been written; the window goes last.
  cairo_surface_destroy(picture);
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace quillmark
