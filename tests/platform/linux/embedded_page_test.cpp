// The program's own page, as the build embedded it, in the real web view under
// the served policy: its one inline script runs under its hash, and every file
// the page and its style sheets name is there and allowed.
#include "config/application_context.hpp"
#include "platform/embedded_assets.hpp"
#include "platform/linux/web_view.hpp"
#include "platform/page_files.hpp"
#include "ui/screens/glyphs.hpp"
#include "ui/screens/kit.hpp"

#include "tests/support/host/gtk_desktop.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace quillmark {
namespace {

using testing::evaluate;
using testing::iterateUntil;

class EmbeddedPageTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::gtkDesktop(); }

  void TearDown() override {
    view.reset();
    if (window != nullptr) gtk_widget_destroy(window);
  }

  // `shown` false: the window is made but never shown, as at a start in the tray.
  void open(bool pageScripts = true, bool shown = true) {
    files = std::make_unique<PageFiles>(assets, context.security);
    view = std::make_unique<WebView>(*files, Colour{6, 7, 12, 255});
    // Off, the page's own scripts do not run, while the test's still do.
    webkit_settings_set_enable_javascript_markup(webkit_web_view_get_settings(view->view()), pageScripts);
    g_signal_connect(view->view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                       if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                     }),
                     &loaded);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), view->widget());
    if (shown) {
      gtk_widget_show_all(window);
    } else {
      gtk_widget_show(view->widget());
      gtk_widget_realize(window);
    }
    view->load("/index.html");
    ASSERT_TRUE(iterateUntil([&] { return loaded; })) << "the page never loaded";
  }

  // Runs a script that ends by setting window.answer, and gives the answer.
  std::string answerOf(const std::string& script) {
    evaluate(view->view(), "window.answer = undefined; " + script + "; 0");
    std::string answer;
    iterateUntil([&] {
      answer = evaluate(view->view(), "window.answer");
      return answer != "undefined";
    });
    return answer;
  }

  std::string bodyFont() { return evaluate(view->view(), "getComputedStyle(document.body).fontFamily"); }

  const ApplicationContext context = build_context(embeddedAssets());
  EmbeddedAssets assets = context.assets;  // what the view is served
  std::unique_ptr<PageFiles> files;
  std::unique_ptr<WebView> view;
  GtkWidget* window = nullptr;
  bool loaded = false;
};

TEST_F(EmbeddedPageTest, TheInlineScriptSwitchesTheFullStyleSheetOnUnderItsHash) {
  open();
  // Until the script runs, the sheet is for print only; the theme's text font is its.
  ASSERT_TRUE(iterateUntil([&] { return bodyFont().starts_with("\"\\\"Inter Tight Variable\\\""); }))
      << bodyFont();
  EXPECT_EQ(evaluate(view->view(), "document.querySelector('head link[href=\"styles.css\"]').media"), "\"all\"");
  EXPECT_EQ(evaluate(view->view(), "document.querySelectorAll('[data-media]').length"), "0")
      << "every marker is taken off";
}

TEST_F(EmbeddedPageTest, BeforeTheFullStyleSheetArrivesThePageIsAlreadyInTheTheme) {
  assets.files.erase("/styles.css");
  open();
  EXPECT_EQ(evaluate(view->view(), "getComputedStyle(document.documentElement).backgroundColor"),
            "\"rgb(6, 7, 12)\"");
  EXPECT_EQ(evaluate(view->view(), "getComputedStyle(document.body).backgroundAttachment"),
            "\"scroll, fixed, fixed, fixed\"")
      << "the noise scrolls, the three gradients stay";
  EXPECT_EQ(evaluate(view->view(), "getComputedStyle(document.body).backgroundImage"
                                   ".match(/noise\\.png|radial-gradient|linear-gradient/g).join()"),
            "\"noise.png,radial-gradient,radial-gradient,linear-gradient\"");
  EXPECT_EQ(evaluate(view->view(), "getComputedStyle(document.documentElement).getPropertyValue('--gold').trim()"),
            "\"#ffd100\"");
  EXPECT_FALSE(bodyFont().starts_with("\"\\\"Inter Tight Variable")) << "the full sheet stayed away";
}

TEST_F(EmbeddedPageTest, WithoutScriptsTheFullStyleSheetStillApplies) {
  open(false);
  ASSERT_TRUE(iterateUntil([&] { return bodyFont().starts_with("\"\\\"Inter Tight Variable\\\""); }))
      << bodyFont();
  EXPECT_EQ(evaluate(view->view(), "document.querySelector('link[href=\"styles.css\"]').media"), "\"print\"")
      << "the marked link stayed as it was";
}

TEST_F(EmbeddedPageTest, EveryFontTheSheetsNameLoadsUnderThePolicy) {
  open();
  const std::string fonts =
      "['700 16px \"Cinzel Variable\"', '500 16px \"Inter Tight Variable\"', '16px Phosphor',"
      " '16px Phosphor-Fill', '16px Phosphor-Bold']";
  EXPECT_EQ(answerOf("Promise.all(" + fonts + ".map(f => document.fonts.load(f)))"
                     ".then(faces => window.answer = faces.map(f => f.length && f[0].status).join(),"
                     "      error => window.answer = 'failed: ' + error)"),
            "\"loaded,loaded,loaded,loaded,loaded\"");
}

// Started in the tray, the page lays nothing out until the window shows;
// hidden again, it lets go of it again; told before the window shows, it is
// laid out by the time the page is visible.
TEST_F(EmbeddedPageTest, OnlyAShownWindowsPageIsLaidOut) {
  open(true, false);
  const std::string state = "[document.visibilityState, getComputedStyle(document.querySelector('app-root')).display]";
  ASSERT_TRUE(iterateUntil([&] { return evaluate(view->view(), "window.quillmark !== undefined") == "true"; }));
  EXPECT_EQ(evaluate(view->view(), state), R"(["hidden","none"])");
  gtk_widget_show(window);
  EXPECT_TRUE(iterateUntil([&] { return evaluate(view->view(), state) == R"(["visible","flex"])"; }))
      << evaluate(view->view(), state);

  gtk_widget_hide(window);
  view->windowShown(false);
  EXPECT_TRUE(iterateUntil([&] { return evaluate(view->view(), state) == R"(["hidden","none"])"; }))
      << evaluate(view->view(), state);
  view->windowShown(true);
  gtk_widget_show(window);
  std::string seen;
  ASSERT_TRUE(iterateUntil([&] {
    seen = evaluate(view->view(), state);
    return seen.starts_with(R"(["visible")");
  }));
  EXPECT_EQ(seen, R"(["visible","flex"])");
}

// Started in the tray, the page lays nothing out, yet it has every face the
// screens use (the text fonts and each icon weight) before the window first
// shows, so the first frame shown is drawn in them.
TEST_F(EmbeddedPageTest, AHiddenPageHasItsFacesBeforeItsFirstLayout) {
  open(true, false);
  const std::string faces = "[...document.fonts].map(f => f.family + ': ' + f.status).sort().join(', ')";
  const std::string loaded =
      R"("Cinzel Variable: loaded, Inter Tight Variable: loaded, Phosphor-Bold: loaded, Phosphor-Fill: loaded, )"
      R"(Phosphor: loaded")";
  std::string seen;
  EXPECT_TRUE(iterateUntil([&] {
    seen = evaluate(view->view(), faces);
    return seen == loaded;
  })) << seen;
  EXPECT_EQ(evaluate(view->view(),
                     "[document.visibilityState, getComputedStyle(document.querySelector('app-root')).display]"),
            R"(["hidden","none"])");
}

TEST_F(EmbeddedPageTest, TheCrestTheApplicationIconAndTheNoiseTilesArePictures) {
  open();
  EXPECT_EQ(answerOf("Promise.all(['quillmark-shield.svg', 'favicon.ico', 'noise.png', 'noise-2x.png',"
                     "  'crest.png', 'crest-2x.png']"
                     ".map(src => new Promise(done => {"
                     "  const img = new Image(); img.onload = () => done(img.naturalWidth);"
                     "  img.onerror = () => done('failed'); img.src = src; })))"
                     ".then(sizes => window.answer = sizes.join())"),
            "\"200,256,160,320,26,52\"");
}

// The tile is the filter's faint noise: black of many alphas, around a tenth
// on average, neither the filter's bare rectangle nor nothing.
TEST_F(EmbeddedPageTest, TheNoiseTileIsFaintNoise) {
  open();
  EXPECT_EQ(answerOf("new Promise(done => { const img = new Image(); img.onload = () => done(img);"
                     "  img.src = 'noise.png'; }).then(img => {"
                     "  const canvas = document.createElement('canvas'); canvas.width = canvas.height = 160;"
                     "  const context = canvas.getContext('2d'); context.drawImage(img, 0, 0);"
                     "  const pixels = context.getImageData(0, 0, 160, 160).data;"
                     "  const alphas = pixels.filter((_, i) => i % 4 === 3);"
                     "  const mean = alphas.reduce((sum, a) => sum + a, 0) / alphas.length;"
                     "  window.answer = [pixels.every((v, i) => i % 4 === 3 || v === 0),"
                     "    new Set(alphas).size > 20, mean > 10 && mean < 40].join(); })"),
            "\"true,true,true\"");
}

// The icon fonts and their sheet ship cut down to the screens' glyphs: each
// of those still has its rule and draws ink from its own font (a glyph the
// font lacks draws the font's empty .notdef, just as wide).
TEST_F(EmbeddedPageTest, EveryGlyphTheScreensDrawIsInItsFont) {
  open();
  std::string glyphs;
  std::string expected;
  for (std::string_view glyph : shownGlyphs()) {
    glyphs += toHtml(icon(glyph));
    expected += std::string(expected.empty() ? "" : ",") + "true";
  }
  EXPECT_EQ(answerOf("document.body.insertAdjacentHTML('beforeend', '<p id=\"glyphs\">' + " +
                     nlohmann::json(glyphs).dump() + " + '</p>');"
                     "Promise.all(['Phosphor', 'Phosphor-Fill', 'Phosphor-Bold'].map(f => document.fonts.load('20px ' + f)))"
                     ".then(() => window.answer = [...document.querySelectorAll('#glyphs i')].map(i => {"
                     "  const content = getComputedStyle(i, '::before').content;"
                     "  if (content === 'none') return 'no rule: ' + i.className;"
                     "  const canvas = document.createElement('canvas');"
                     "  canvas.width = canvas.height = 24;"
                     "  const pen = canvas.getContext('2d');"
                     "  pen.font = '20px ' + getComputedStyle(i).fontFamily;"
                     "  pen.fillText(JSON.parse(content), 0, 20);"
                     "  return pen.getImageData(0, 0, 24, 24).data.some((v, k) => k % 4 === 3 && v > 0) || i.className;"
                     "}).join())"),
            "\"" + expected + "\"");
}

}  // namespace
}  // namespace quillmark
