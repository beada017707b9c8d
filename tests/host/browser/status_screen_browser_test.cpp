// The status screen in headless Chromium on the example screens: its switches
// and buttons by mouse and by keyboard through the real page, with the
// example's simulated changes played on virtual time.
#include "tests/host/browser/example_page.hpp"
#include "tests/ui/screens/hosted_service.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

using nlohmann::json;
using testing::example;
using testing::ExamplePage;

// A live line (role status) reading exactly `text`; such lines take no name
// from their content, so they are found by it.
bool showsStatus(ExamplePage& page, const std::string& text) {
  return page.holds("[...document.querySelectorAll('[role=status]')].some((e) => e.textContent === " +
                    json(text).dump() + ")");
}

std::string switchOf(const std::string& name) {
  return "[role=switch]:has-text(\"" + name + "\")";
}

// A switch as the page holds it: checked or not, and "busy" while marked so.
std::string switchState(ExamplePage& page, const std::string& name) {
  return page.page()
      .evaluate("(() => { const s = [...document.querySelectorAll('[role=switch]')].find((e) => "
                "e.textContent.trim() === " + json(name).dump() + "); return s === undefined ? 'missing' : "
                "s.getAttribute('aria-checked') + (s.getAttribute('aria-busy') === 'true' ? ' busy' : ''); })()")
      .get<std::string>();
}

// The text of the world map line and how full its bar is ("" without one).
std::string worldLine(ExamplePage& page) {
  return page.page()
      .evaluate("(() => { const row = [...document.querySelectorAll('.setting')].find((e) => "
                "e.querySelector('.setting-name').textContent === 'Detailed world map paths'); "
                "const line = row.querySelector('[role=status]'); if (!line) return ''; "
                "const bar = row.querySelector('.xp'); "
                "return line.className + ' ' + line.textContent + (bar ? ' [' + (bar.style.getPropertyValue("
                "'--xp-fill') || 'busy') + ']' : ''); })()")
      .get<std::string>();
}

TEST(StatusScreenBrowserTest, TesterShowsTheWantedValueBusyUntilTheServiceAnswers) {
  ExamplePage page("status");
  const std::string off = "Off: your play stays on this computer and nothing is sent.";
  EXPECT_EQ(switchState(page, "Tester"), "true");
  EXPECT_FALSE(showsStatus(page, off));

  page.click(switchOf("Tester"));
  EXPECT_EQ(switchState(page, "Tester"), "false busy");
  EXPECT_TRUE(showsStatus(page, off));
  page.advance(399);
  EXPECT_EQ(switchState(page, "Tester"), "false busy");
  page.advance(1);
  EXPECT_EQ(switchState(page, "Tester"), "false");
  EXPECT_TRUE(showsStatus(page, off));

  // By keyboard: the focus stays on the switch through both renders.
  page.page().focus(switchOf("Tester"));
  page.press("Space");
  EXPECT_EQ(switchState(page, "Tester"), "true busy");
  EXPECT_EQ(page.focused(), "switch Tester");
  page.advance(400);
  EXPECT_EQ(switchState(page, "Tester"), "true");
  EXPECT_EQ(page.focused(), "switch Tester");
  EXPECT_FALSE(showsStatus(page, off));
  EXPECT_EQ(page.page().problems(), std::vector<std::string>{});
}

TEST(StatusScreenBrowserTest, WorldMapPathsShowTheDownloadThenTheOutcome) {
  ExamplePage page("status");
  EXPECT_EQ(switchState(page, "Detailed world map paths"), "false");
  EXPECT_EQ(worldLine(page), "");

  page.page().focus(switchOf("Detailed world map paths"));
  page.press("Enter");
  EXPECT_EQ(switchState(page, "Detailed world map paths"), "true");
  EXPECT_EQ(worldLine(page), "small muted Downloading the world map data… 0% [0%]");
  EXPECT_TRUE(page.holds("document.querySelector('article.addon .xp.busy') !== null"));
  page.advance(1500);
  EXPECT_EQ(worldLine(page), "small muted Downloading the world map data… 50% [50%]");
  page.advance(1500);
  EXPECT_EQ(worldLine(page), "small muted Installing the world map data… [busy]");
  page.advance(800);
  EXPECT_EQ(worldLine(page), "small q-uncommon Installed.");
  EXPECT_TRUE(page.holds("document.querySelector('.setting .ph-check-circle') !== null"));
  EXPECT_TRUE(page.holds("document.querySelector('article.addon .xp') === null"));
  EXPECT_EQ(page.focused(), "switch Detailed world map paths");
  EXPECT_EQ(page.page().problems(), std::vector<std::string>{});
}

TEST(StatusScreenBrowserTest, TurningAutomaticUpdatesOffOffersTheReadyUpdateToInstall) {
  ExamplePage page("app-ready");
  EXPECT_EQ(switchState(page, "Update Quillmark by itself"), "true");
  EXPECT_EQ(page.page().countByRole("link", "Restart now"), 1);
  EXPECT_EQ(page.page().countByRole("button", "Install and restart"), 0);

  page.click(switchOf("Update Quillmark by itself"));
  EXPECT_EQ(switchState(page, "Update Quillmark by itself"), "false");
  EXPECT_EQ(page.page().countByRole("link", "Restart now"), 0);
  EXPECT_EQ(page.text("[role=status].note.info .note-title"), "Quillmark 0.1.2 is ready");
  EXPECT_EQ(page.page().countByRole("button", "Install and restart"), 1);
  EXPECT_TRUE(page.holds("document.querySelector('.app-foot [role=status]') === null"))
      << "the footer leaves the offer to the note";

  // Back on by keyboard: the update stays on offer, and the focus on the switch.
  page.page().focus(switchOf("Update Quillmark by itself"));
  page.press("Space");
  EXPECT_EQ(switchState(page, "Update Quillmark by itself"), "true");
  EXPECT_EQ(page.page().countByRole("button", "Install and restart"), 1);
  EXPECT_EQ(page.focused(), "switch Update Quillmark by itself");
}

TEST(StatusScreenBrowserTest, StartWithTheComputerShowsWhatTheServiceSaysNotTheClick) {
  // The examples have no autostart to change: the switch stays as it was.
  ExamplePage page("status");
  EXPECT_EQ(switchState(page, "Start with the computer"), "true");
  page.click(switchOf("Start with the computer"));
  EXPECT_EQ(page.actions.back(), "status:autostart");
  EXPECT_EQ(switchState(page, "Start with the computer"), "true");
  page.page().focus(switchOf("Start with the computer"));
  page.press("Space");
  EXPECT_EQ(switchState(page, "Start with the computer"), "true");
  EXPECT_EQ(page.focused(), "switch Start with the computer");
}

TEST(StatusScreenBrowserTest, SwitchesPanelsAndCardsAreNamedForAssistiveTechnology) {
  ExamplePage page("status-both");
  expectRoles(page, {
      {"switch", "", 4},
      {"switch", "Tester", 1},
      {"switch", "Start with the computer", 1},
      {"switch", "Update Quillmark by itself", 1},
      {"switch", "Detailed world map paths", 1},
      {"article", "Quillmark for WoW: Forever", 1},
      {"article", "Quillmark for WoW Classic Era", 1},
      {"region", "Your play", 1},
      {"region", "Settings", 1},
      {"button", "Check now", 1},
      {"button", "Change", 1},
      {"button", "Sign out", 1},
  });
  EXPECT_TRUE(showsStatus(page, "Connected"));
  EXPECT_EQ(page.page().countByRole("navigation", "Example screens"), 1);

  // Upload problems are alerts; so is a blocked account's note.
  page.show(example("problems"));
  EXPECT_EQ(page.page().countByRole("alert", ""), 2);
  page.show(example("blocked"));
  EXPECT_EQ(page.page().countByRole("alert", ""), 1);
}

TEST(StatusScreenBrowserTest, TheKeyboardReachesEveryActionInReadingOrder) {
  struct Case {
    const char* key;
    std::vector<std::string> stops;
  };
  const std::vector<std::string> bar{"button Minimise", "button Close to the tray", "button Check now"};
  const std::vector<std::string> settings{"switch Tester",
                                          "switch Start with the computer",
                                          "switch Update Quillmark by itself",
                                          "switch Detailed world map paths",
                                          "button Change",
                                          "button Sign out"};
  const std::vector<std::string> foot{"link Help and support on Discord", "combobox Example screen"};
  auto stops = [&](const std::vector<std::string>& notes, const std::vector<std::string>& footLine = {}) {
    std::vector<std::string> all = bar;
    for (const std::vector<std::string>* part : {&notes, &settings, &footLine, &foot}) all.insert(all.end(), part->begin(), part->end());
    return all;
  };
  const Case cases[] = {
      {"status", stops({})},
      {"app-manual", stops({"button Install and restart"})},
      {"app-ready", stops({}, {"link Restart now"})},
  };
  std::unique_ptr<ExamplePage> page;
  for (const Case& c : cases) {
    if (page) {
      page->show(example(c.key));
    } else {
      page = std::make_unique<ExamplePage>(c.key);
    }
    EXPECT_EQ(page->tabStops(), c.stops) << c.key;
  }
}

// Inside a host of fakes, where the account changes under the user: the
// screen changes round the switch the keyboard is on, which keeps the focus.
TEST(StatusScreenBrowserTest, TheFocusStaysPutWhileNotesComeAndGoAboveIt) {
  ExamplePage page;
  std::optional<testing::HostedService> hosted{std::in_place};
  // The app event stream, which runs while the account is unreachable, waits.
  Deferred<FetchAnswer> stream;
  hosted->ports.fetch->handle("GET", hosted->url("api/events/app"),
                              [stream](const testing::ScriptedFetch::Request&) { return stream.task(); });
  page.showService(*hosted->service);
  Recorder& core = *hosted->service->recorder();
  core.folder().set(testing::foreverFolder());
  core.account().state().set(AccountState::unreachable(testing::userNamed("Nim"), "Offline."));
  page.settle();
  page.click(".step-nav button:has(.ph-caret-right)");  // Next
  page.click(".step-nav button:has(.ph-caret-right)");  // Finish
  ASSERT_TRUE(page.holds("document.querySelector('app-status .note.warn') !== null"));

  page.page().focus(switchOf("Start with the computer"));
  page.page().evaluate("document.activeElement.kept = true");
  core.account().state().set(AccountState::checking());  // no note, and nothing asked of the service
  page.settle();
  EXPECT_TRUE(page.holds("document.querySelector('app-status .note') === null"));
  EXPECT_TRUE(page.holds("document.activeElement.kept === true")) << page.focused();
  core.account().state().set(AccountState::blocked(testing::userNamed("Nim"), "Blocked."));
  page.settle();
  EXPECT_TRUE(page.holds("document.querySelector('app-status .note.error') !== null"));
  EXPECT_TRUE(page.holds("document.activeElement.kept === true")) << page.focused();

  page.clear();
  hosted.reset();
}

// Pictures of the status screen, tall enough to hold it all, in
// build/artifacts/screens/status-<name>.png ("status" alone for "status").
const testing::BrowserOptions kTall{.height = 1500};

void takePictures(ExamplePage& page, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    page.show(example(key));
    EXPECT_TRUE(page.holds("document.querySelector('app-status') !== null")) << key;
    std::string name = key;
    page.screenshot(name.starts_with("status") ? name : "status-" + name);
  }
}

TEST(StatusScreenBrowserTest, PicturesOfThePlainScreenOneWithProblemsAndOneWithTheSwitchesChanging) {
  ExamplePage page(kTall);
  takePictures(page, {"status", "problems"});
  // Both slow changes half-way: Tester busy, the world map data downloading.
  page.show(example("status"));
  page.click(switchOf("Tester"));
  page.click(switchOf("Detailed world map paths"));
  page.advance(1500);
  page.screenshot("status-passing");
  EXPECT_EQ(page.page().problems(), std::vector<std::string>{});
}

TEST(StatusScreenBrowserTest, PicturesOfTheAccountAddonAndAppStates) {
  ExamplePage page(kTall);
  takePictures(page, {"status-both", "status-classic", "characters", "offline", "blocked", "addon-reload",
                      "addon-error", "app-ready", "app-manual"});
  EXPECT_EQ(page.page().problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillmark
