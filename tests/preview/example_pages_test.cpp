// The example screens in headless Chromium, served by the example-screen
// server with the interface's own scenarios: every scenario through the
// picker, the simulated actions running live on the server's loop, and page
// loads that share nothing.
#include "preview/example_screens.hpp"
#include "tests/preview/running_preview.hpp"
#include "tests/support/host/browser_page.hpp"

#include <nlohmann/json.hpp>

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
using testing::RunningPreview;

// Quotes `text` as a JSON string, which is also a valid JavaScript string literal, so labels with
// quotes or apostrophes can be put into scripts; the text a"b comes out as "a\"b", quotes
// included.
std::string literal(const std::string& text) { return json(text).dump(); }

// The script that tells whether the page's text holds `text` (as the
// document has it, whatever the styles do to it).
std::string showing(const std::string& text) {
  // An expression, not a statement, so waitForScreen can join several with && and callers can
  // negate one with a leading "!"; includes matches any substring of the whole text, so a short
  // text such as "Tester" passes wherever it appears.
  return "document.querySelector('app-root').textContent.includes(" + literal(text) + ")";
}

// The script that finds the switch of the setting `label`.
std::string switchOf(const std::string& label) {
  // Matches the label exactly, not as a substring. The ?. skips switches with no .toggle-label.
  // When no switch matches, the expression is undefined, so a script that calls .click() or
  // .getAttribute on it throws.
  return "[...document.querySelectorAll('[role=switch]')].find((s) => s.querySelector('.toggle-label')"
         "?.textContent === " +
         literal(label) + ")";
}

// Each test gets a preview server of its own, built from the real example screens before the test
// body runs; the pages a test opens are locals of its body, so they close before the server goes.
class ExamplePagesTest : public ::testing::Test {
 protected:
  // Every call opens a separate page at the server's URL with `query` appended; the empty default
  // loads the first scenario, find-game, which the picker loop below relies on.
  std::unique_ptr<BrowserPage> open(const std::string& query = "") {
    return std::make_unique<BrowserPage>(preview.url(query), preview.origin(), BrowserOptions{.bridge = false});
  }
  // Waits until the page shows the example screen `key` with every text.
  static void waitForScreen(BrowserPage& page, const std::string& key, const std::vector<std::string>& texts = {}) {
    // The ?. makes the test false rather than throwing while the picker is not rendered yet; for
    // key blocked with one text the script reads ...select')?.value === "blocked" &&
    // document.querySelector('app-root').textContent.includes("This account is blocked by the
    // admin").
    std::string test = "document.querySelector('nav[aria-label=\"Example screens\"] select')?.value === " + literal(key);
    // With no texts, only the picker's choice is checked.
    for (const std::string& each : texts) test += " && " + showing(each);
    page.waitFor(test);
  }
  // Used only in failure messages, to show what the page held when a check failed.
  static std::string shown(BrowserPage& page) {
    return page.evaluate("document.querySelector('app-root').textContent").get<std::string>();
  }

  RunningPreview preview{builtExampleScreens};
};

TEST_F(ExamplePagesTest, EveryScenarioShowsItsKeyTextsAndThePickerLoadsTheNext) {
  // One or two texts that only that scenario's snapshot brings.
  const std::vector<std::pair<std::string, std::vector<std::string>>> scenarios{
      {"find-game", {"Find your game", "The addon\u2019s saved data says this is WoW: Forever."}},
      {"find-game-none", {"No WoW: Forever or Classic Era folder was found"}},
      {"sign-in", {"Sign in with Discord"}},
      {"signing-in", {"Waiting for the browser\u2026"}},
      {"signing-in-waiting", {"The code stays valid for a while:", "Listening: this moves on the moment"}},
      {"signing-in-waiting-polling", {"Checking every 15 seconds."}},
      {"signing-in-let-in", {"Check that the page shows this code:"}},
      {"pending", {"your sessions wait on this computer until then."}},
      {"done", {"Ready to play", "Installing the addon (v0.3.1)\u2026"}},
      {"done-installed", {"Ready to play", "Addon is up to date (v0.3.1)."}},
      {"status", {"Signed in as", "Quillmark client 0.1.0"}},
      {"status-both", {"Quillmark for WoW Classic Era", "Quillmark client 0.1.9"}},
      {"status-classic", {"Classic Era play stays on this computer"}},
      {"find-game-classic", {"Looks like WoW Classic Era", "Use this folder"}},
      {"find-game-ask", {"Which folders do you play? One per game.", "This is the Anniversary realms, not WoW: Forever."}},
      {"status-playing", {"Quillmark client 0.1.2"}},
      {"status-uploading", {"Uploading your play\u2026"}},
      {"status-tester-off", {"Off: your play stays on this computer and nothing is sent."}},
      {"status-offline-stream", {"Reconnecting\u2026"}},
      {"characters", {"Level 60", "Level 41"}},
      {"problems", {"Not uploaded: written by game 2, not WoW: Forever (18).", "The recordings service cannot be reached."}},
      {"updating", {"Updating the addon to v0.3.1\u2026"}},
      {"waiting-for-game", {"Waiting for WoW to close to install v0.3.1."}},
      {"developer", {"This is a developer copy of the addon, so the app leaves it alone."}},
      {"offline", {"Offline for now", "Can't reach Quillmark right now", "\u00b7 3 waiting"}},
      {"blocked", {"This account is blocked by the admin"}},
      {"addon-reload", {"If WoW is open, type /reload (or restart the game) to load it."}},
      {"app-updated", {"Updated to 0.1.2."}},
      {"app-downloading", {"Downloading Quillmark 0.1.2\u2026"}},
      {"app-ready", {"Quillmark 0.1.2 is ready; it installs when you close this window."}},
      {"app-ready-upload", {"Quillmark 0.1.2 installs after this upload."}},
      {"app-installing", {"Installing Quillmark 0.1.2; it starts again by itself."}},
      {"app-manual", {"Quillmark 0.1.2 is ready", "Install and restart"}},
      {"app-error", {"Quillmark 0.1.2 could not be downloaded (the signature does not match); the app tries again later."}},
      {"addon-error", {"The download did not match its checksum; it is tried again in an hour."}},
  };
  std::vector<std::string> keys;
  for (const auto& [key, texts] : scenarios) keys.push_back(key);
  // Compared as a whole, so a scenario missing from either side, an extra one or a different order
  // fails; ASSERT stops the test here, before any page is opened.
  ASSERT_EQ(keys, builtExampleScreens().keys) << "every scenario, in the picker's order";

  // Screenshots go to artifacts/examples beside the build's binary directory; create_directories
  // does nothing when the directory already exists.
  std::filesystem::path artifacts =
      std::filesystem::path(QUILLMARK_BIN_DIR).parent_path() / "artifacts" / "examples";
  std::filesystem::create_directories(artifacts);
  // One page serves the whole loop: each scenario after the first is reached through the picker,
  // not by opening a new page.
  std::unique_ptr<BrowserPage> page = open();
  for (const auto& [key, texts] : scenarios) {
    SCOPED_TRACE(key);
    // find-game is already shown by the first load, so nothing is chosen for it.
    if (key != "find-game") {
      // Setting value from a script does not fire change by itself, so the event is dispatched,
      // and it bubbles so a listener above the select also hears it.
      page->evaluate("(() => { const list = document.querySelector('nav[aria-label=\"Example screens\"] select');"
                     "list.value = " + literal(key) + "; list.dispatchEvent(new Event('change', {bubbles: true})); })()");
    }
    // The page loaded anew for it, not only the list changed.
    std::string query = key == "find-game" ? "" : "?preview=" + key;
    // For find-game the search is empty; for any other key, e.g. blocked, it must read
    // ?preview=blocked.
    page->waitFor("location.search === " + literal(query));
    waitForScreen(*page, key, texts);
    // Pictures the icon host does not have fall back through the program,
    // over the bridge; the picture is taken once they have.
    page->waitFor("[...document.querySelectorAll('app-root img')].every((i) => i.complete && i.naturalWidth > 0)");
    // One picture per scenario, named after its key, e.g. blocked.png.
    page->screenshot((artifacts / (key + ".png")).string());
  }
  // Checked once, after every scenario, so a problem from any of them fails the test.
  EXPECT_EQ(page->problems(), std::vector<std::string>{});
  page.reset();
  // Closing the only page must leave the server with no page loads at all.
  EXPECT_TRUE(preview.waitForOpenPages(0)) << "each load ended as the next one came";
}

TEST_F(ExamplePagesTest, AnAddressWithoutAKnownScenarioShowsFindingTheGame) {
  // Opened on blocked first, so falling back to find-game shows up as a change of screen.
  std::unique_ptr<BrowserPage> page = open("?preview=blocked");
  waitForScreen(*page, "blocked", {"This account is blocked by the admin"});
  // An empty name, an unknown one and a known one in the wrong case all fall back, so the match is
  // case-sensitive.
  for (const char* query : {"?preview=", "?preview=no-such-screen", "?preview=Blocked"}) {
    SCOPED_TRACE(query);
    // The navigation is deferred by setTimeout, so evaluate returns before the page starts to
    // unload.
    page->evaluate("setTimeout(() => { location.search = " + literal(query) + "; })");
    page->waitFor("location.search === " + literal(query));
    waitForScreen(*page, "find-game", {"Find your game", "The addon\u2019s saved data says this is WoW: Forever."});
  }
  EXPECT_EQ(page->problems(), std::vector<std::string>{});
}

TEST_F(ExamplePagesTest, TheSimulatedActionsRunLiveOnThePagesOwnTimers) {
  std::unique_ptr<BrowserPage> page = open("?preview=status");
  waitForScreen(*page, "status", {"Detailed world map paths"});
  // Every text the world map's line shows, as the renders arrive.
  page->evaluate(R"((() => {
    window.worldLines = [];
    const note = () => {
      const line = [...document.querySelectorAll('[role=status]')].map((p) => p.textContent)
        .find((text) => text.includes('world map data') || text === 'Installed.');
      if (line && window.worldLines.at(-1) !== line) window.worldLines.push(line);
    };
    new MutationObserver(note).observe(document.body, {subtree: true, childList: true, characterData: true});
  })())");

  // Turning the setting on starts the simulated download; the observer set up above collects each
  // status line as it changes.
  page->evaluate(switchOf("Detailed world map paths") + ".click()");
  page->waitFor("window.worldLines.at(-1) === 'Installed.'");
  std::vector<std::string> lines = page->evaluate("window.worldLines").get<std::vector<std::string>>();
  // At least one download step plus the installing and installed lines; e.g. [D 0%, …, D 100%,
  // Installing…, Installed.] leaves download holding only the D lines.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.at(lines.size() - 2), "Installing the world map data\u2026") << "the pause after the download";
  std::vector<std::string> download(lines.begin(), lines.end() - 2);
  EXPECT_GE(download.size(), 5u) << "the download's steps arrive one by one";
  // percent starts at -1 so a first step of 0% passes, and each later number must be strictly
  // larger; stoi reads the digits and stops at the %.
  int percent = -1;
  for (const std::string& step : download) {
    const std::string start = "Downloading the world map data\u2026 ";
    ASSERT_TRUE(step.starts_with(start) && step.ends_with("%")) << step;
    int next = std::stoi(step.substr(start.size()));
    EXPECT_GT(next, percent) << step;
    percent = next;
  }
  // The switch stays on once the install has ended.
  EXPECT_EQ(page->evaluate(switchOf("Detailed world map paths") + ".getAttribute('aria-checked')"), "true");

  // The tester switch turns off, and then the status text follows it.
  page->evaluate(switchOf("Tester") + ".click()");
  page->waitFor(switchOf("Tester") + ".getAttribute('aria-checked') === 'false'");
  page->waitFor(showing("Off: your play stays on this computer and nothing is sent."));
  EXPECT_EQ(page->problems(), std::vector<std::string>{});
}

TEST_F(ExamplePagesTest, TurningAutomaticUpdatesOffMakesAReadyUpdateOneToInstall) {
  std::unique_ptr<BrowserPage> page = open("?preview=app-ready");
  waitForScreen(*page, "app-ready", {"Quillmark 0.1.2 is ready; it installs when you close this window."});
  // While updates install by themselves, there is no button for installing by hand.
  EXPECT_EQ(page->countByRole("button", "Install and restart"), 0);
  page->evaluate(switchOf("Update Quillmark by itself") + ".click()");
  page->waitFor(switchOf("Update Quillmark by itself") + ".getAttribute('aria-checked') === 'false'");
  // Waits for the old sentence to leave before counting buttons, so the count is taken after the
  // new render.
  page->waitFor("!" + showing("it installs when you close this window"));
  EXPECT_EQ(page->countByRole("button", "Install and restart"), 1) << shown(*page);
  EXPECT_EQ(page->problems(), std::vector<std::string>{});
}

TEST_F(ExamplePagesTest, TwoPagesOpenAtOnceKeepTheirOwnStateAndEachEndsWithItsPage) {
  std::unique_ptr<BrowserPage> first = open("?preview=status");
  std::unique_ptr<BrowserPage> second = open("?preview=status");
  waitForScreen(*first, "status", {"Tester"});
  waitForScreen(*second, "status", {"Tester"});
  // The server holds both loads at once.
  EXPECT_TRUE(preview.waitForOpenPages(2));

  // Each page changes a different switch, and each change must show only on its own page.
  first->evaluate(switchOf("Tester") + ".click()");
  first->waitFor(switchOf("Tester") + ".getAttribute('aria-checked') === 'false'");
  second->evaluate(switchOf("Update Quillmark by itself") + ".click()");
  second->waitFor(switchOf("Update Quillmark by itself") + ".getAttribute('aria-checked') === 'false'");
  EXPECT_EQ(second->evaluate(switchOf("Tester") + ".getAttribute('aria-checked')"), "true");
  EXPECT_EQ(first->evaluate(switchOf("Update Quillmark by itself") + ".getAttribute('aria-checked')"), "true");

  first.reset();
  // Closing a page ends its load on the server and leaves the other page's load open.
  EXPECT_TRUE(preview.waitForOpenPages(1));
  // A load of its own again: the snapshot as it was, not the first page's change.
  std::unique_ptr<BrowserPage> again = open("?preview=status");
  waitForScreen(*again, "status", {"Tester"});
  EXPECT_EQ(again->evaluate(switchOf("Tester") + ".getAttribute('aria-checked')"), "true");
  // Only the page that stayed open throughout is checked for problems.
  EXPECT_EQ(second->problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillmark
