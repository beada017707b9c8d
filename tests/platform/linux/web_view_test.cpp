/*
 * Checks the web view that serves pages from an `AssetTable` through `PageFiles` under one content
 * security policy. The fixture builds the files, the view and a window in `open`, hooks the view's
 * message and link listeners into vectors, and counts finished loads. Tests fill the table first,
 * then call `open`, then drive the page with `evaluate` and wait with `iterateUntil`. The tests
 * cover script hashes, module scripts, keeping navigation on the app's own scheme, handing outside
 * links to the listener, rendering, console writes, reloads after the web process dies, fresh
 * processes for hidden pages, and the own-address check.
 */
#include "platform/linux/web_view.hpp"

#include "tests/support/host/asset_table.hpp"
#include "tests/support/host/gtk_desktop.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::AssetTable;
using testing::evaluate;
using testing::hashSourceOf;
using testing::iterateUntil;

// The policy allows only the page's own origin by default and lets inline styles through. Script
// sources are not listed here, because each response adds its own script-src with the hashes of
// that page.
const SecurityPolicy kPolicy{
    {{{"default-src", {"'self'"}}, {"style-src", {"'self'", "'unsafe-inline'"}}}}, {"style-src"}, {"main"}};
// This text holds no script-src, so an expected header is this text followed by the script-src
// part for the page.
const std::string kPolicyText = kPolicy.csp.text();
// The page's message handler hands each posted text to the `onMessage` listener.
const std::string kInline = "window.webkit.messageHandlers.quillmark.postMessage('inline ran');";

// The inline style on #styled lets a test see that style-src 'unsafe-inline' is honoured. The
// script runs only if its hash is registered for the page.
std::string pageWith(const std::string& script) {
  return "<!doctype html><html><body><p id=styled style=\"color: rgb(1, 2, 3)\">x</p><script>" +
         script + "</script></body></html>";
}

// A web view in a window of its own, over a table the test fills first.
class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::gtkDesktop(); }

  // The view is destroyed first, while its widget still sits in the window, and then the window,
  // if the test opened one.
  void TearDown() override {
    view.reset();
    if (window != nullptr) gtk_widget_destroy(window);
  }

  // The listeners and the load counter are attached before `load`, so messages and the finish of
  // the first load are caught. A failed ASSERT here ends only `open`, not the test that called it.
  void open(const std::string& path = "/index.html") {
    files = std::make_unique<PageFiles>(table.assets(), kPolicy);
    view = std::make_unique<WebView>(*files, Colour{6, 7, 12, 255});
    view->onMessage([this](const std::string& text) { messages.push_back(text); });
    view->onLinkOpened([this](const std::string& url) { opened.push_back(url); });
    g_signal_connect(view->view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer count) {
                       if (event == WEBKIT_LOAD_FINISHED) ++*static_cast<int*>(count);
                     }),
                     &loads);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), view->widget());
    gtk_widget_show_all(window);
    view->load(path);
    ASSERT_TRUE(iterateUntil([&] { return loads > 0; })) << "the page never loaded";
  }

  std::string uri() const { return webkit_web_view_get_uri(view->view()); }

  // A page that says, as it loads, what place the view handed it.
  void openHandingPage() {
    // The page posts the place the view gave it, or "nothing" when none was given. The first load
    // says "handed nothing", and a reload says "handed" followed by the last place posted.
    const std::string script =
        "window.webkit.messageHandlers.quillmark.postMessage("
        "'handed ' + (window.quillmarkPlace ?? 'nothing'));";
    table.addFile("/index.html", pageWith(script));
    table.addInlineScriptHashes("/index.html", {hashSourceOf(script)});
    open();
  }

  AssetTable table;
  std::unique_ptr<PageFiles> files;
  std::unique_ptr<WebView> view;
  GtkWidget* window = nullptr;
  std::vector<std::string> messages;
  std::vector<std::string> opened;  // links handed to the listener
  int loads = 0;
};

// The text colour rgb(1, 2, 3) shows that the inline style was applied alongside the script's
// hash.
TEST_F(WebViewTest, TheInlineScriptRunsWithItsHashAndInlineStylesStayAllowed) {
  table.addFile("/index.html", pageWith(kInline));
  table.addInlineScriptHashes("/index.html", {hashSourceOf(kInline)});
  open();
  ASSERT_TRUE(iterateUntil([&] { return !messages.empty(); }));
  EXPECT_EQ(messages, std::vector<std::string>{"inline ran"});
  EXPECT_EQ(evaluate(view->view(), "getComputedStyle(document.getElementById('styled')).color"),
            "\"rgb(1, 2, 3)\"");
}

TEST_F(WebViewTest, AChangedInlineScriptIsRefused) {
  // The table holds the hash of the script as it was; the page changed since.
  table.addFile("/index.html", pageWith(kInline + " window.changed = true;"));
  // The hash no longer matches the page text, so the whole script is refused: it sets no flag and
  // posts no message.
  table.addInlineScriptHashes("/index.html", {hashSourceOf(kInline)});
  open();
  // `evaluate` returns the result as JSON text, so a string result arrives in quotes.
  EXPECT_EQ(evaluate(view->view(), "typeof window.changed"), "\"undefined\"");
  EXPECT_TRUE(messages.empty());
}

// Scripts loaded by src need no hash, since the default source allows the page's own origin. The
// import is resolved against the app's scheme.
TEST_F(WebViewTest, ModuleScriptsLoadFromOurScheme) {
  table.addFile("/index.html", "<!doctype html><script type=module src=/main.js></script>");
  table.addFile("/main.js",
                "import {word} from './word.js';"
                "window.webkit.messageHandlers.quillmark.postMessage(word);");
  table.addFile("/word.js", "export const word = 'module ran';");
  open();
  ASSERT_TRUE(iterateUntil([&] { return !messages.empty(); }));
  EXPECT_EQ(messages, std::vector<std::string>{"module ran"});
}

// The page fetches itself and a missing file. The first must return 200 with the policy plus a
// script-src holding this page's hash, and the second must return 404.
TEST_F(WebViewTest, ResponsesCarryThePolicyAndUnknownFilesAreNotFound) {
  const std::string fetches =
      "Promise.all([fetch('/index.html'), fetch('/missing.js')]).then(([page, missing]) =>"
      "  window.webkit.messageHandlers.quillmark.postMessage("
      "    page.status + ' ' + page.headers.get('Content-Security-Policy') + ' | ' + missing.status));";
  table.addFile("/index.html", pageWith(fetches));
  table.addInlineScriptHashes("/index.html", {hashSourceOf(fetches)});
  open();
  ASSERT_TRUE(iterateUntil([&] { return !messages.empty(); }));
  EXPECT_EQ(messages.front(), "200 " + kPolicyText + "; script-src 'self' " + hashSourceOf(fetches) +
                                  " | 404");
}

// Attached after `open`, this listener counts only commits after the first page.
TEST_F(WebViewTest, NavigationLeavesOurSchemeNever) {
  table.addFile("/index.html", "<!doctype html><a id=out href='https://example.com/'>out</a>");
  table.addFile("/other.html", "<!doctype html><p>other</p>");
  open();
  std::vector<std::string> committed;
  g_signal_connect(view->view(), "load-changed",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer list) {
                     if (event == WEBKIT_LOAD_COMMITTED) {
                       static_cast<std::vector<std::string>*>(list)->push_back(
                           webkit_web_view_get_uri(v));
                     }
                   }),
                   &committed);
  // A link, a script and the host itself each try to leave; then a page of
  // ours loads, which shows the view went on working.
  evaluate(view->view(), "document.getElementById('out').click()");
  evaluate(view->view(), "location.href = 'file:///etc/hostname'");
  evaluate(view->view(), "window.open('https://example.com/')");
  webkit_web_view_load_uri(view->view(), "https://example.com/");
  webkit_web_view_load_uri(view->view(), "quillmark://evil/index.html");
  // A round trip of "1" waits until the view answers scripts again, proving it is still alive
  // after the five attempts to leave.
  ASSERT_TRUE(iterateUntil([&] { return evaluate(view->view(), "1") == "1"; }));
  view->load("/other.html");
  // A count of two loads means the first page plus other.html.
  ASSERT_TRUE(iterateUntil([&] { return loads == 2; }));
  // Only other.html committed, so none of the link, script, window.open or host loads left the
  // app's scheme and host.
  EXPECT_EQ(committed, std::vector<std::string>{"quillmark://app/other.html"});
  EXPECT_EQ(uri(), "quillmark://app/other.html");
}

// Clicks that lead out of the app are handed to the `onLinkOpened` listener instead of being
// followed, and that includes a target=_blank link. The script that navigates while loading is
// neither followed nor handed over, so exactly two URLs arrive, both from clicks.
TEST_F(WebViewTest, LinksTheUserFollowsOutOfThePageGoToTheListener) {
  // The page's own script tries to leave as it loads, with no one asking.
  const std::string script = "location.href = 'https://example.org/by-script';";
  table.addFile("/index.html",
                "<!doctype html><a id=out href='https://example.com/a?b=1'>out</a>"
                "<a id=blank target=_blank href='https://example.com/new'>new</a>"
                "<a id=own href='/other.html'>own</a><script>" +
                    script + "</script>");
  table.addInlineScriptHashes("/index.html", {hashSourceOf(script)});
  table.addFile("/other.html", "<!doctype html><p>other</p>");
  open();
  evaluate(view->view(), "document.getElementById('out').click()");
  evaluate(view->view(), "document.getElementById('blank').click()");
  ASSERT_TRUE(iterateUntil([&] { return opened.size() >= 2; }));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a?b=1", "https://example.com/new"}));
  EXPECT_EQ(uri(), "quillmark://app/index.html");

  // A link to a page of ours is an ordinary navigation.
  evaluate(view->view(), "document.getElementById('own').click()");
  ASSERT_TRUE(iterateUntil([&] { return loads == 2; }));
  EXPECT_EQ(uri(), "quillmark://app/other.html");
  // Still two: a link to one of the app's own pages navigates and is not handed to the listener.
  EXPECT_EQ(opened.size(), 2u);
}

// `render` calls the page's window.quillmark.render with the payload. Quotes, an apostrophe, a
// backslash, markup and a UTF-8 é must all arrive unchanged.
TEST_F(WebViewTest, RenderHandsThePayloadToThePage) {
  const std::string script =
      "window.quillmark = { render(payload) { document.body.dataset.got = payload; } };";
  table.addFile("/index.html", pageWith(script));
  table.addInlineScriptHashes("/index.html", {hashSourceOf(script)});
  open();
  std::string payload = "<b>it's</b> \"quoted\" \\ & \xC3\xA9";
  view->render(payload);
  // Before `render` lands, the dataset value evaluates to unquoted undefined, which is
  // distinguishable from any string.
  ASSERT_TRUE(iterateUntil([&] { return evaluate(view->view(), "document.body.dataset.got") != "undefined"; }));
  // `g_strescape`, told to leave the é bytes alone, gives the same quoting as the JSON result. For
  // example, "quoted" in quotes becomes backslash-quote quoted backslash-quote, and a backslash is
  // doubled.
  gchar* expected = g_strescape(payload.c_str(), "\xC3\xA9");
  EXPECT_EQ(evaluate(view->view(), "document.body.dataset.got"), "\"" + std::string(expected) + "\"");
  g_free(expected);
}

TEST_F(WebViewTest, WriteConsoleReachesThePagesConsoleAsAnError) {
  const std::string script =
      "console.error = (text) => window.webkit.messageHandlers.quillmark.postMessage('error: ' + text);";
  table.addFile("/index.html", pageWith(script));
  table.addInlineScriptHashes("/index.html", {hashSourceOf(script)});
  open();
  // The quotes, newline and closing script tag must reach console.error intact as a single
  // argument.
  view->writeConsole("Quillmark: unhandled failure: it's \"quoted\"\n</script>");
  ASSERT_TRUE(iterateUntil([&] { return !messages.empty(); }));
  EXPECT_EQ(messages, std::vector<std::string>{"error: Quillmark: unhandled failure: it's \"quoted\"\n</script>"});
}

// The view keeps the last place the page posted and hands it to the page loaded after a crash. The
// first two deaths each reload the page and write one line. The third death within a minute leaves
// the page unloaded and says so once.
TEST_F(WebViewTest, APageWhoseWebProcessDiesLoadsAgainWithThePlaceItLastPosted) {
  openHandingPage();
  int commits = 0;  // of the pages after the first
  view->onPageCommitted([&commits] { ++commits; });
  ASSERT_TRUE(iterateUntil([&] { return messages.size() == 1; }));
  EXPECT_EQ(messages[0], "handed nothing");
  // Whatever the page's text holds reaches the next page as it was.
  const std::string place = "{\"focused\": [1, 0]} \\ \" </script> \u2028 \xC3\xA9";
  // Dumping the place as JSON yields a valid string literal to post.
  evaluate(view->view(), "window.webkit.messageHandlers.quillmarkPlace.postMessage(" +
                             nlohmann::json(place).dump() + ")");

  ::testing::internal::CaptureStderr();
  webkit_web_view_terminate_web_process(view->view());
  ASSERT_TRUE(iterateUntil([&] { return messages.size() == 2; }));
  EXPECT_EQ(messages[1], "handed " + place);
  // The commit listener was attached after the first load, so it counts reloads only.
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(uri(), "quillmark://app/index.html");

  // The new page posted no place of its own: the last one stands.
  webkit_web_view_terminate_web_process(view->view());
  ASSERT_TRUE(iterateUntil([&] { return messages.size() == 3; }));
  EXPECT_EQ(messages[2], "handed " + place);
  EXPECT_EQ(commits, 2);

  // The third death within the minute: the page is let go, which is said once.
  webkit_web_view_terminate_web_process(view->view());
  // `iterateUntil` returns false when the three seconds pass, and here that is the expected
  // outcome: no reload.
  EXPECT_FALSE(iterateUntil([&] { return commits > 2; }, std::chrono::seconds(3)));
  const std::string reload = "Quillmark: the window's web process was ended; its page loads again\n";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            reload + reload +
                "Quillmark: the window's web process was ended, 3 times within a minute; its page is not "
                "loaded again until Quillmark starts anew\n");
  // No third message arrived, so the page was not loaded again.
  EXPECT_EQ(messages.size(), 3u);
}

TEST_F(WebViewTest, APageShownThenHiddenForAWhileGetsAFreshWebProcessWithItsPlace) {
  openHandingPage();
  // A page hidden for 200 ms after being shown gets a new web process and is reloaded with its
  // place.
  view->setFreshAfterHidden(std::chrono::milliseconds(200));
  int commits = 0;
  view->onPageCommitted([&commits] { ++commits; });
  ASSERT_TRUE(iterateUntil([&] { return messages.size() == 1; }));
  evaluate(view->view(), "window.webkit.messageHandlers.quillmarkPlace.postMessage('here')");

  // Never shown since it loaded, the page keeps its process: it holds nothing of a layout.
  view->windowShown(false);
  EXPECT_FALSE(iterateUntil([&] { return commits > 0; }, std::chrono::seconds(1)));
  // Shown again before the time is up, it keeps its process too.
  view->windowShown(true);
  view->windowShown(false);
  view->windowShown(true);
  EXPECT_FALSE(iterateUntil([&] { return commits > 0; }, std::chrono::seconds(1)));

  // Hidden after a show, again and again: each time a fresh process, said nowhere,
  // and none of them counts as a page that keeps dying.
  ::testing::internal::CaptureStderr();
  // There is one round more than the death limit. If these reloads counted as deaths, the last
  // round would not reload, and stderr would not stay empty.
  for (int round = 1; round <= ReloadLimit::kDeaths + 1; ++round) {
    view->windowShown(true);
    view->windowShown(false);
    // Each round adds one message to the first page's message, so round 1 waits for 2.
    ASSERT_TRUE(iterateUntil([&] { return messages.size() == static_cast<std::size_t>(round) + 1; }))
        << "round " << round;
    EXPECT_EQ(messages.back(), "handed here");
    EXPECT_EQ(commits, round);
    // The next round hides a page whose load finished.
    ASSERT_TRUE(iterateUntil([&] { return loads == round + 1; }));
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Only the app's scheme with the host app, no port and any path, query or fragment counts as the
// app's own address. Look-alike hosts, a port, an empty host, other schemes, text that is not a
// URI and the empty string are all refused.
TEST(OwnAddress, OnlyOurSchemeAndHostCount) {
  struct Case {
    const char* uri;
    bool own;
  };
  for (const Case& c : {Case{"quillmark://app/index.html", true}, Case{"quillmark://app/", true},
                        Case{"quillmark://app/fonts/a.woff2?x=1#y", true},
                        Case{"quillmark://evil/index.html", false},
                        Case{"quillmark://app.evil/index.html", false},
                        Case{"quillmark://app:8080/index.html", false},
                        Case{"quillmark:///index.html", false}, Case{"https://app/index.html", false},
                        Case{"about:blank", false}, Case{"javascript:alert(1)", false},
                        Case{"data:text/html,hi", false}, Case{"file:///etc/passwd", false},
                        Case{"not a uri", false}, Case{"", false}}) {
    EXPECT_EQ(WebView::isOwnAddress(c.uri), c.own) << c.uri;
  }
}

}  // namespace
}  // namespace quillmark
