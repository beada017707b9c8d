// The page's look in headless Chromium: the title bar over an owner line of
// each kind, in the theme. The test checks what the look rests on and leaves
// a picture of it in build/artifacts/page-look.png for a person to judge.
#include "tests/support/host/browser_page.hpp"
#include "tests/support/host/page_server.hpp"
#include "tests/support/host/sample_page.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/screens/page_message.hpp"
#include "ui/screens/screen.hpp"
#include "ui/screens/title_bar.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using nlohmann::json;
using testing::BrowserOptions;
using testing::BrowserPage;
using testing::PageServer;
using testing::VirtualLoop;

// The sample page is mounted by hand, with no service or example: a Screen over the SamplePage
// root, rendering into a page loaded from a local PageServer whose icon host has no pictures.
TEST(PageLookTest, TheTitleBarAndTheOwnerLinesInTheTheme) {
  VirtualLoop loop;
  NoWindowControls controls;
  TitleBarActions actions(controls);
  testing::SamplePage root(actions);
  PageServer server;
  // Dropping the last character of the server's root address gives the page an origin that ends at
  // the host and port.
  std::string origin = server.url();
  origin.pop_back();
  BrowserPage page(server.url("index.html"), origin, BrowserOptions{.scale = 2});
  Screen screen(root, [&page](const std::string& html) { page.render(html); });
  // Waiting for one message takes in whatever the page has posted on loading, so the loop below
  // reads only messages posted after this first render.
  std::size_t seen = page.messages(1).size();
  screen.render();
  // The icon host knows none of the pictures here: every badge ends on its glyph.
  while (page.evaluate("document.querySelectorAll('app-class-badge img').length").get<int>() > 0) {
    // Each pass waits for at least one message past those seen and hands each new one to the
    // screen, which renders again with the badge's next picture or its glyph; runReady then runs
    // what those dispatches queued.
    std::vector<json> all = page.messages(seen + 1);
    for (std::size_t i = seen; i < all.size(); ++i) {
      std::optional<PageMessage> message = parsePageMessage(all[i].dump());
      // Only that the message parses is asserted here, and the result of dispatch is not checked.
      ASSERT_TRUE(message) << all[i];
      screen.dispatch(message->action, message->value);
    }
    seen = all.size();
    loop.runReady();
  }
  // Evaluating this promise waits until the page's fonts have loaded, so the saved picture shows
  // the theme's fonts.
  page.evaluate("document.fonts.ready.then(() => true)");
  std::filesystem::path artifacts = std::filesystem::path(QUILLMARK_BIN_DIR).parent_path() / "artifacts";
  std::filesystem::create_directories(artifacts);
  page.screenshot((artifacts / "page-look.png").string());

  // The selector is written as a JSON string so any quote in it stays inside one JavaScript string
  // literal, and the property is read by its camel-case name from the computed style.
  auto style = [&page](const std::string& selector, const std::string& property) {
    return page.evaluate("getComputedStyle(document.querySelector(" + json(selector).dump() + "))." + property)
        .get<std::string>();
  };
  EXPECT_EQ(style("app-title-bar", "height"), "40px");
  EXPECT_EQ(style("app-title-bar", "display"), "flex");
  EXPECT_EQ(style(".title-button", "width"), "34px");
  EXPECT_EQ(style("app-title-bar h1", "fontWeight"), "800");
  EXPECT_NE(style("app-title-bar h1", "fontFamily").find("Cinzel"), std::string::npos);
  EXPECT_EQ(page.evaluate("document.fonts.check('800 1rem \"Cinzel Variable\"')"), true);
  // The badge is found by the colour in its inline style, and the computed border comes back in
  // rgb form: 0xAA is 170, 0xD3 is 211, 0x72 is 114.
  EXPECT_EQ(style("app-class-badge[style*=\'#AAD372\']", "borderTopColor"), "rgb(170, 211, 114)");
  EXPECT_EQ(style("app-class-badge[style*=\'#AAD372\'] i", "fontFamily"), "Phosphor-Fill");
  EXPECT_EQ(style("app-class-badge.neutral", "borderTopColor"), "rgb(92, 90, 85)");
  EXPECT_EQ(style("app-class-badge.account", "color"), "rgb(255, 209, 0)");
  EXPECT_EQ(style("app-class-badge.account", "width"), "28px");
  EXPECT_EQ(style("app-owner-line .level", "fontWeight"), "400");
  EXPECT_EQ(style("app-owner-line.quiet .name", "color"), "rgb(157, 157, 157)");
  // An empty list shows the page logged nothing during the run.
  EXPECT_EQ(page.problems(), std::vector<std::string>{});

}

}  // namespace
}  // namespace quillmark
