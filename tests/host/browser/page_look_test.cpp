// The page's look in headless Chromium: the title bar over an owner line of
// each kind, in the theme. The test checks what the look rests on and leaves
// a picture of it in build/artifacts/page-look.png for a person to judge.
#include "tests/support/host/browser_page.hpp"
#include "tests/support/host/page_server.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/savedvars/character_classes.hpp"
#include "ui/screens/owner_line.hpp"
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

// An owner of each kind: the account, a character of every class (some with
// their specialisation and level), one whose class is not known yet, and a
// file of no owner; the last character line is quiet.
std::vector<OwnerRecord> sampleOwners() {
  std::vector<OwnerRecord> owners{{.kind = OwnerKind::Account, .label = "Account"}};
  const char* names[] = {"Brannoc", "Ysolde", "Fenrick", "Tamsin", "Aldous", "Kesh", "Mirela", "Oswin", "Thessaly"};
  int i = 0;
  for (const CharacterClass& cls : classTable()) {
    CharacterRecord character{.name = names[i], .realm = "Stonemoor", .classToken = std::string(cls.token)};
    if (i % 2 == 0) character.level = 6 + 6 * i;
    if (i % 3 != 2) character.spec = std::string(cls.trees[static_cast<std::size_t>(i % 3)].name);
    owners.push_back({.kind = OwnerKind::Character, .label = names[i], .character = character});
    ++i;
  }
  owners.push_back({.kind = OwnerKind::Character, .label = "Wren-Stonemoor",
                    .character = CharacterRecord{.name = "Wren", .realm = "Stonemoor", .level = 7}});
  owners.push_back({.label = "Saved variables"});
  return owners;
}

class Sample final : public Component {
 public:
  explicit Sample(TitleBarActions& actions) : bar_(actions) {}
  Node render(RenderContext& context) override {
    Node list = el("ul", {{"style", "list-style: none; margin: 0; padding: 0; display: grid; gap: .55rem"}});
    for (std::size_t i = 0; i < owners_.size(); ++i) {
      OwnerLine line(owners_[i]);
      Node rendered = context.child("owner-" + std::to_string(i), line);
      if (i + 2 == owners_.size() - 1) rendered.addClass("quiet");
      list.append(el("li", {}, {std::move(rendered)}));
    }
    return el("app-root", {},
              {context.child("title-bar", bar_),
               el("main", {{"class", "screen"}},
                  {el("div", {{"class", "column"}},
                      {el("div", {{"class", "frame pad"}}, {el("p", {{"class", "chapter"}}, {text("Recent uploads")}),
                                                           std::move(list)})})})});
  }

 private:
  TitleBar bar_;
  std::vector<OwnerRecord> owners_ = sampleOwners();
};

TEST(PageLookTest, TheTitleBarAndTheOwnerLinesInTheTheme) {
  VirtualLoop loop;
  NoWindowControls controls;
  TitleBarActions actions(controls);
  Sample root(actions);
  PageServer server;
  std::string origin = server.url();
  origin.pop_back();
  BrowserPage page(server.url("index.html"), origin, BrowserOptions{.scale = 2});
  Screen screen(root, [&page](const std::string& html) { page.render(html); });
  std::size_t seen = page.messages(1).size();
  screen.render();
  // The icon host knows none of the pictures here: every badge ends on its glyph.
  while (page.evaluate("document.querySelectorAll('app-class-badge img').length").get<int>() > 0) {
    std::vector<json> all = page.messages(seen + 1);
    for (std::size_t i = seen; i < all.size(); ++i) {
      std::optional<PageMessage> message = parsePageMessage(all[i].dump());
      ASSERT_TRUE(message) << all[i];
      screen.dispatch(message->action, message->value);
    }
    seen = all.size();
    loop.runReady();
  }
  page.evaluate("document.fonts.ready.then(() => true)");
  std::filesystem::path artifacts = std::filesystem::path(QUILLMARK_BIN_DIR).parent_path() / "artifacts";
  std::filesystem::create_directories(artifacts);
  page.screenshot((artifacts / "page-look.png").string());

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
  EXPECT_EQ(style("app-class-badge[style*=\'#AAD372\']", "borderTopColor"), "rgb(170, 211, 114)");
  EXPECT_EQ(style("app-class-badge[style*=\'#AAD372\'] i", "fontFamily"), "Phosphor-Fill");
  EXPECT_EQ(style("app-class-badge.neutral", "borderTopColor"), "rgb(92, 90, 85)");
  EXPECT_EQ(style("app-class-badge.account", "color"), "rgb(255, 209, 0)");
  EXPECT_EQ(style("app-class-badge.account", "width"), "28px");
  EXPECT_EQ(style("app-owner-line .level", "fontWeight"), "400");
  EXPECT_EQ(style("app-owner-line.quiet .name", "color"), "rgb(157, 157, 157)");
  EXPECT_EQ(page.problems(), std::vector<std::string>{});

}

}  // namespace
}  // namespace quillmark
