/*
 * Tests the example scenarios the screens can be previewed with. chooseExample turns a page query
 * string into a scenario key, and exampleScreen builds a RecorderExample from a key, a time and a
 * service root. The page tests draw each scenario with the real AppRoot inside a ScreenFixture and
 * read the resulting node tree. The final two tests walk every key in exampleKeys(): one checks
 * each drawn glyph against shownGlyphs(), the other checks each text character against
 * textCharacters().
 */
#include "ui/examples/example_screens.hpp"

#include "tests/ui/screens/screen_fixture.hpp"
#include "ui/screens/app_root.hpp"
#include "ui/screens/glyphs.hpp"
#include "ui/screens/kit.hpp"
#include "ui/screens/text_characters.hpp"
#include "ui/screens/title_bar.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// The cases pin the parsing rules. The leading "?" is optional. Names are percent-decoded and then
// compared case-sensitively, so "Status" falls back. Only the first preview pair counts:
// "no-such-screen" followed by "blocked" falls back rather than using the second. A differently
// named parameter such as "previews" is ignored. A missing, empty or unknown name gives
// "find-game".
TEST(ChooseExampleTest, NamesAKnownScenarioAndFallsBackToFindingTheGame) {
  struct Case {
    const char* query;
    const char* chosen;
  };
  const std::vector<Case> cases = {
      {"", "find-game"},
      {"?", "find-game"},
      {"?preview=", "find-game"},
      {"?preview", "find-game"},
      {"?preview=no-such-screen", "find-game"},
      {"?preview=blocked", "blocked"},
      {"preview=blocked", "blocked"},
      {"?lang=en&preview=status", "status"},
      {"?preview=%73tatus", "status"},
      {"?preview=signing%2Din%2Dlet%2Din", "signing-in-let-in"},
      {"?preview=Status", "find-game"},
      {"?preview=status&preview=blocked", "status"},
      {"?preview=no-such-screen&preview=blocked", "find-game"},
      {"?previews=blocked", "find-game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(chooseExample(c.query), c.chosen);
  }
}

// Unlike chooseExample, which falls back to "find-game", exampleScreen refuses a key outside the
// known scenarios by throwing std::invalid_argument.
TEST(ExampleScreenTest, AnUnknownKeyIsRefused) {
  EXPECT_THROW(exampleScreen("no-such-screen", 0, "https://quillmark.example/"), std::invalid_argument);
}

TEST(ExampleScreenTest, TheServiceRootShapesTheSignInAddressAndTheOfflineMessage) {
  const std::string root = "http://127.0.0.1:47831/";
  RecorderExample signingIn = exampleScreen("signing-in", 0, root);
  // Both optionals are asserted before the next line dereferences them, so a scenario without a
  // code stops this test at this point.
  ASSERT_TRUE(signingIn.account.userCode && signingIn.account.verifyUrl);
  EXPECT_EQ(*signingIn.account.verifyUrl, root + "api/device/verify?code=" + *signingIn.account.userCode);
  EXPECT_EQ(exampleScreen("offline", 0, root).account.message,
            "127.0.0.1 could not be reached; uploads wait and retry.");
}

// The candidates are compared in their ranked order, picks are the folders preselected, and chosen
// is the single folder taken. In "find-game-ask" a second beta folder on D: joins the list, and
// the test expects no picks and no choice for that scenario.
TEST(ExampleScreenTest, TheFolderScenariosDetectUnderTheFirstDefaultRoot) {
  const std::string root = "C:\\Program Files (x86)\\World of Warcraft\\";
  const std::string beta = root + "_classic_beta_";
  const std::string era = root + "_classic_era_";
  const std::string anniversary = root + "_anniversary_";
  struct Case {
    const char* key;
    std::vector<std::string> candidates;  // ranked
    std::vector<std::string> picks;
    std::optional<std::string> chosen;
  };
  const std::vector<Case> cases = {
      {"find-game", {beta, era, anniversary}, {beta, era}, beta},
      {"find-game-none", {}, {}, std::nullopt},
      {"find-game-classic", {era, anniversary}, {era}, era},
      {"find-game-ask", {beta, "D:\\Games\\World of Warcraft\\_classic_beta_", era, anniversary}, {}, std::nullopt},
  };
  // Reduces candidates to their paths, so that whole vectors compare with one EXPECT_EQ and a
  // mismatch prints readable strings.
  auto paths = [](const std::vector<FolderCandidate>& candidates) {
    std::vector<std::string> all;
    for (const FolderCandidate& each : candidates) all.push_back(each.path);
    return all;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    RecorderExample example = exampleScreen(c.key, 0, "https://quillmark.example/");
    EXPECT_EQ(example.account.state, AccountStatus::signedOut);
    EXPECT_EQ(example.folder, std::nullopt);
    ASSERT_TRUE(example.detection);
    EXPECT_EQ(paths(example.detection->candidates), c.candidates);
    EXPECT_EQ(paths(example.detection->picks), c.picks);
    // The chosen candidate is optional, so it is mapped to an optional path; this lets an absent
    // choice and a present one compare in a single expectation.
    EXPECT_EQ(example.detection->chosen ? std::optional(example.detection->chosen->path) : std::nullopt, c.chosen);
  }
}

// Every scenario drawn by the real root screen over the root service in its
// example mode, as a browser shows it.
class ExampleScreensPageTest : public ::testing::Test {
 protected:
  // Passes the fixture loop's current time as the scenario's time, so the scenario and the page it
  // is drawn on share one clock.
  void show(const std::string& key) {
    page.show(exampleScreen(key, page.loop.nowMs(), testing::exampleSettings().serviceUrl),
              testing::exampleSettings(), true);
  }
  // Each addon card's line as "{tone} {text}", joined by " | ".
  std::string addonLines() {
    // Each card's tone is the last of the listed classes its status line carries. A line with none
    // of those classes yields an empty tone and a leading space. For example, "q-uncommon Up to
    // date." for an up-to-date card.
    std::string lines;
    for (const Node* card : queryAll(page.tree(), {.cls = "addon"})) {
      const Node* line = &queryOne(*card, {.role = "status"});
      std::string tone;
      for (const char* each : {"q-uncommon", "q-gold", "q-error", "q-epic", "muted"}) {
        if (line->hasClass(each)) tone = each;
      }
      if (!lines.empty()) lines += " | ";
      lines += tone + " " + line->textContent();
    }
    return lines;
  }
  std::string appLine() {
    // Only the first status-role node in the footer counts. An empty string means the footer shows
    // no app update line, which is what the cases with "" expect.
    std::vector<const Node*> lines = queryAll(page.one({.tag = "footer"}), {.role = "status"});
    return lines.empty() ? "" : lines.front()->textContent();
  }

  // controls and titleBar are declared before page because members are built in declaration order:
  // titleBar binds to controls, and page's factory uses titleBar through this.
  NoWindowControls controls;
  TitleBarActions titleBar{controls};
  testing::ScreenFixture page{[this](RecorderService& service) {
    // The AppRoot gets the real example keys for its picker and a callback that does nothing when
    // a key is chosen.
    return std::make_unique<AppRoot>(service, titleBar, exampleKeys(), [](const std::string&) {});
  }};
};

TEST_F(ExampleScreensPageTest, EachScenarioShowsItsSnapshot) {
  struct Case {
    std::string key;
    std::string version;
    std::string where;  // the set-up's "Step N of 4: {title}", or "status"
    std::string addon;  // addonLines()
    std::string app;    // the footer's update line
    std::vector<std::string> shows;
  };
  // textContent joins adjacent nodes without spaces, which is why labels and values such as
  // "Uploaded" and "14" run together in the expected texts.
  const std::string usualPlay = "Uploaded14Last upload3 minutes ago";
  const std::string upToDate = "q-uncommon Up to date.";
  const std::string code = "WDJB-MJHT";
  const std::vector<Case> cases = {
      {"find-game", "0.1.0", "Step 1 of 4: Find your game", "", "",
       {"The addon\u2019s saved data says this is WoW: Forever.", "Build 1.15.8.63829 is a WoW Classic Era build.",
        "Use these folders"}},
      {"find-game-none", "0.1.0", "Step 1 of 4: Find your game", "", "",
       {"No WoW: Forever or Classic Era folder was found"}},
      {"sign-in", "0.1.0", "Step 2 of 4: Sign in with Discord", "", "", {"Sign in with Discord"}},
      {"signing-in", "0.1.0", "Step 2 of 4: Sign in with Discord", "", "", {code, "Waiting for the browser\u2026"}},
      {"signing-in-waiting", "0.1.0", "Step 3 of 4: Waiting for approval", "", "",
       {code, "Listening: this moves on the moment Tavek approves."}},
      {"signing-in-waiting-polling", "0.1.0", "Step 3 of 4: Waiting for approval", "", "",
       {"Checking every 15 seconds."}},
      {"signing-in-let-in", "0.1.0", "Step 3 of 4: Approve this computer", "", "",
       {"Check that the page shows this code:"}},
      {"pending", "0.1.0", "Step 3 of 4: Waiting for approval", "", "",
       {"your sessions wait on this computer until then."}},
      {"done", "0.1.0", "Step 4 of 4: Ready to play", "muted Installing the addon (v0.3.1)\u2026", "",
       {"Signed in as Mirelle."}},
      {"done-installed", "0.1.0", "Step 4 of 4: Ready to play", "q-uncommon Addon is up to date (v0.3.1).", "", {}},
      {"status", "0.1.0", "status", upToDate, "",
       {usualPlay, "Not played with Quillmark yet; uploads after you log in with"}},
      {"status-both", "0.1.9", "status", upToDate + " | " + upToDate, "",
       {"Quillmark for WoW: ForeverWoW: Forever · Version 0.3.1",
        "Quillmark for WoW Classic EraWoW Classic Era · Version 0.1.0", "Game folders"}},
      {"status-classic", "0.1.9", "status", upToDate, "",
       {"WoW Classic Era · Version 0.1.0", "Classic Era play stays on this computer", "Uploaded0Last uploadnever"}},
      {"find-game-classic", "0.1.9", "Step 1 of 4: Find your game", "", "",
       {"Use this folder", "Looks like WoW Classic Era"}},
      {"find-game-ask", "0.1.9", "Step 1 of 4: Find your game", "", "",
       {"Which folders do you play? One per game.", "This is the Anniversary realms, not WoW: Forever."}},
      {"status-playing", "0.1.2", "status", upToDate, "", {usualPlay}},
      {"status-uploading", "0.1.2", "status", upToDate, "", {"Uploading your play\u2026", "Uploaded14 · 2 waiting"}},
      {"status-tester-off", "0.1.7", "status", upToDate, "",
       {"Off: your play stays on this computer and nothing is sent."}},
      {"status-offline-stream", "0.1.0", "status", upToDate, "", {"Reconnecting\u2026"}},
      {"characters", "0.1.0", "status", upToDate, "", {"Uploaded31Last upload2 minutes ago", "already had it"}},
      {"problems", "0.1.0", "status", upToDate, "",
       {"Not uploaded: written by game 2, not WoW: Forever (18).", "The recordings service cannot be reached.",
        "Trying again shortly."}},
      {"updating", "0.1.0", "status", "muted Updating the addon to v0.3.1\u2026", "", {"Version 0.3.0"}},
      {"waiting-for-game", "0.1.0", "status", "q-gold Waiting for WoW to close to install v0.3.1.", "",
       {"Version 0.3.0"}},
      {"developer", "0.1.0", "status",
       "q-epic This is a developer copy of the addon, so the app leaves it alone.", "", {}},
      {"offline", "0.1.0", "status", upToDate, "", {"Offline for now", "Can't reach Quillmark right now", "3 waiting"}},
      {"blocked", "0.1.0", "status", upToDate, "",
       {"This account is blocked by the admin", "Nothing is uploaded from this computer."}},
      {"addon-reload", "0.1.1", "status",
       "q-gold Addon updated to v0.3.2. If WoW is open, type /reload (or restart the game) to load it.", "", {}},
      {"app-updated", "0.1.2", "status", upToDate, "Updated to 0.1.2.", {}},
      {"app-downloading", "0.1.1", "status", upToDate, "Downloading Quillmark 0.1.2\u2026", {}},
      {"app-ready", "0.1.1", "status", upToDate,
       "Quillmark 0.1.2 is ready; it installs when you close this window. · Restart now", {}},
      {"app-ready-upload", "0.1.1", "status", upToDate, "Quillmark 0.1.2 installs after this upload. · Restart now",
       {"Uploaded14 · 1 waiting"}},
      {"app-installing", "0.1.1", "status", upToDate, "Installing Quillmark 0.1.2; it starts again by itself.", {}},
      {"app-manual", "0.1.1", "status", upToDate, "", {"Quillmark 0.1.2 is ready", "Install and restart"}},
      {"app-error", "0.1.1", "status", upToDate,
       "Quillmark 0.1.2 could not be downloaded (the signature does not match); the app tries again later.", {}},
      {"addon-error", "0.1.0", "status",
       "q-error The download did not match its checksum; it is tried again in an hour.", "", {"Version 0.3.0"}},
  };
  // The cases must list every key in exactly the order of exampleKeys(). A new scenario therefore
  // needs a case at the same position, or this check fails before any screen is drawn.
  std::vector<std::string> keys;
  for (const Case& c : cases) keys.push_back(c.key);
  EXPECT_EQ(exampleKeys(), keys);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    show(c.key);
    // Round trip: asking for each key through ?preview= must give back that same key.
    EXPECT_EQ(chooseExample("?preview=" + c.key), c.key);
    // The picker must mark exactly one option as selected, and it must be the scenario being
    // shown.
    const Node& picker = page.one({.tag = "nav", .name = "Example screens"});
    std::vector<const Node*> selected;
    for (const Node* option : queryAll(picker, {.tag = "option"})) {
      if (option->hasAttribute("selected")) selected.push_back(option);
    }
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected.front()->textContent(), c.key);

    if (c.where == "status") {
      EXPECT_EQ(page.count({.tag = "app-status"}), 1u);
    } else {
      ASSERT_EQ(page.count({.tag = "app-setup"}), 1u);
      // A set-up screen's place is read as the chapter text plus ": " plus the h2 heading, for
      // example "Step 2 of 4: Sign in with Discord".
      EXPECT_EQ(page.one({.cls = "chapter"}).textContent() + ": " + page.one({.tag = "h2"}).textContent(), c.where);
    }
    EXPECT_EQ(addonLines(), c.addon);
    EXPECT_EQ(appLine(), c.app);
    // The footer's last paragraph always carries the client version the scenario reports, so a
    // case's version field checks the scenario data and not the build.
    EXPECT_EQ(queryAll(page.one({.tag = "footer"}), {.tag = "p"}).back()->textContent(),
              "Quillmark client " + c.version + " · Help and support on Discord");
    const std::string all = page.tree().textContent();
    // Each expected text only has to occur somewhere in the page's joined text; its position and
    // surrounding element are not checked.
    for (const std::string& text : c.shows) EXPECT_NE(all.find(text), std::string::npos) << text;
  }
}

// The page ships only the listed glyphs: one drawn without being listed would
// show as nothing.
TEST_F(ExampleScreensPageTest, EveryGlyphDrawnIsOneThePageShips) {
  std::set<std::string> shipped;
  // Glyphs are compared by their rendered HTML, so any difference in markup counts as a glyph the
  // page does not ship.
  for (std::string_view glyph : shownGlyphs()) shipped.insert(toHtml(icon(glyph)));
  std::size_t drawn = 0;
  for (const std::string& key : exampleKeys()) {
    SCOPED_TRACE(key);
    show(key);
    for (const Node* glyph : queryAll(page.tree(), {.tag = "i"})) {
      EXPECT_TRUE(shipped.contains(toHtml(*glyph))) << toHtml(*glyph);
      ++drawn;
    }
  }
  // Requires at least one <i> node in total across all scenarios, so the loop cannot pass merely
  // because nothing was found.
  EXPECT_GT(drawn, 0u);
}

// The screens' own texts need nothing outside the text fonts' characters.
TEST_F(ExampleScreensPageTest, EveryCharacterShownIsOneTheTextFontsHold) {
  auto held = [](char32_t c) {
    if (c < 0x20) return true;  // line breaks and tabs draw nothing
    for (CharacterRange range : textCharacters()) {
      if (c >= range.first && c <= range.last) return true;
    }
    return false;
  };
  for (const std::string& key : exampleKeys()) {
    SCOPED_TRACE(key);
    show(key);
    const std::string all = page.tree().textContent();
    for (std::size_t i = 0; i < all.size();) {
      const auto lead = static_cast<unsigned char>(all[i]);
      // The lead byte of each UTF-8 sequence sets its length. For "’" (bytes E2 80 99) the length
      // is 3 and the lead keeps E2 & 0x0F = 2. Adding the continuation bytes then gives
      // (2<<6)|0x00 = 0x80, and (0x80<<6)|0x19 = 0x2019.
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
      for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(all[i + k]) & 0x3F);
      // A failure reports the code point in hex together with the raw bytes of that character.
      EXPECT_TRUE(held(c)) << "U+" << std::hex << static_cast<unsigned>(c) << " in " << all.substr(i, length);
      i += length;
    }
  }
}

}  // namespace
}  // namespace quillmark
