// Text of any bytes through the program's own web view: a folder whose name is
// not UTF-8 (Linux allows any bytes in a path) and a character name with a NUL
// (the saved data's "\0") reach the real root screen, and the page still takes
// every render, showing what it can decode and U+FFFD for the rest.
#include "config/application_context.hpp"
#include "platform/embedded_assets.hpp"
#include "platform/glib_loop.hpp"
#include "platform/linux/web_view.hpp"
#include "platform/page_files.hpp"
#include "tests/support/host/gtk_desktop.hpp"
#include "ui/examples/example_screens.hpp"
#include "ui/examples/example_service.hpp"
#include "ui/screens/app_root.hpp"
#include "ui/screens/page_message.hpp"
#include "ui/screens/screen.hpp"
#include "ui/screens/title_bar.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillmark {
namespace {

using testing::evaluate;
using testing::iterateUntil;

TEST(PageTextInWebViewTest, BytesThatAreNotUtf8AndNulStillRender) {
  testing::gtkDesktop();
  GlibLoop loop;
  const ApplicationContext context = build_context(embeddedAssets());
  PageFiles files(context.assets, context.security);
  WebView view(files, Colour{6, 7, 12, 255});

  RecorderExample shown = exampleScreen("status", loop.nowMs(), "https://quillmark.example/");
  shown.folder->path = "/home/wren/Games/World of Warcraft/_classic_b\xEAta_";
  shown.folder->folderName = "_classic_b\xEAta_";
  shown.uploads.recent[1].owner.character->name = std::string("Bran\0noc", 8);
  ExampleService service({"https://quillmark.example/", "https://discord.example/invite", true}, std::move(shown));
  NoWindowControls controls;
  TitleBarActions actions(controls);
  AppRoot root(service, actions);
  Screen screen(root, [&view](const std::string& html) { view.render(html); });
  view.onMessage([&](const std::string& text) {
    std::optional<PageMessage> message = parsePageMessage(text);
    if (message && message->kind == PageMessage::Kind::Ready) screen.render();
    if (message && message->kind == PageMessage::Kind::Action) screen.dispatch(message->action, message->value);
  });
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), view.widget());
  gtk_widget_show_all(window);
  view.load("/index.html");

  ASSERT_TRUE(iterateUntil([&] { return evaluate(view.view(), "document.querySelector('app-status') !== null") == "true"; }))
      << "the page never took the status screen";
  EXPECT_EQ(evaluate(view.view(), "document.querySelector('.facts dd.wide bdi').textContent"),
            "\"_classic_b\xEF\xBF\xBDta_\"");
  EXPECT_EQ(evaluate(view.view(), "document.querySelector('.facts dd.wide').title"),
            "\"/home/wren/Games/World of Warcraft/_classic_b\xEF\xBF\xBDta_\"");
  EXPECT_EQ(evaluate(view.view(), "document.querySelector('.recent li:nth-child(2) .name').textContent"),
            "\"Brannoc\"");
  EXPECT_EQ(evaluate(view.view(), "document.querySelector('#settings-title')?.textContent"), "\"Settings\"")
      << "the page goes on after the NUL";
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace quillmark
