/*
 * Tests what StatusScreen renders and how its actions behave, through a ScreenFixture that builds
 * the screen over a RecorderService. Each test starts from activeExample, changes a few fields,
 * calls page.show, and queries the rendered node tree by tag, class, role, accessible name or
 * text. The switch tests flip a switch and then drive the fixture's virtual loop, so the state
 * before the service answers can be checked apart from the state after it. The last test runs the
 * screen over a HostedService whose scripted fetch holds a request open and then rejects it.
 */
#include "ui/screens/status_screen.hpp"

#include "tests/ui/screens/hosted_service.hpp"
#include "tests/ui/screens/screen_fixture.hpp"
#include "ui/service/errors.hpp"
#include "ui/text/iso_time.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::activeExample;
using testing::addonState;
using testing::classicFolder;
using testing::foreverFolder;
using testing::userNamed;

class StatusScreenTest : public ::testing::Test {
 protected:
  // Each test gets a fresh StatusScreen, built over whatever recorder service the fixture passes
  // in.
  testing::ScreenFixture page{[](RecorderService& service) { return std::make_unique<StatusScreen>(service); }};

  const Node& header() { return page.one({.tag = "header"}); }
  // Collects the text of every match in the order queryAll returns, so tests can compare whole
  // ordered lists.
  std::vector<std::string> texts(const NodeQuery& query) {
    std::vector<std::string> all;
    for (const Node* node : queryAll(page.tree(), query)) all.push_back(node->textContent());
    return all;
  }
  std::string iconOf(const Node& node) {
    // .at(0) throws when the node holds no i element, so a missing icon fails the test. A glyph
    // without a class attribute gives the empty string.
    const Node* glyph = queryAll(node, {.tag = "i"}).at(0);
    return std::string(glyph->attribute("class").value_or(""));
  }
};

TEST_F(StatusScreenTest, HeaderBadgeListeningLineAndAccountNoteFollowTheAccount) {
  struct Case {
    const char* what;
    AccountState account;
    bool uploading;
    EventStreamState live;
    // In each of these three fields, nullopt means the element must be absent from the screen.
    std::optional<std::pair<std::string, std::string>> badge;  // label, tone
    std::optional<std::pair<std::string, bool>> listening;      // text, on
    std::optional<std::pair<std::string, std::string>> note;   // role, title
  };
  // Only an active account gets the listening line, and a live active account has no badge at all.
  // Uploading turns the badge into "Uploading your play…", while a stream that is down shows
  // "Reconnecting…" with the "on" class removed.
  const std::vector<Case> cases = {
      {"active and live", AccountState::active(userNamed("Nim")), false, EventStreamState::live, std::nullopt,
       std::pair{"Connected", true}, std::nullopt},
      {"active, uploading, stream down", AccountState::active(userNamed("Nim")), true, EventStreamState::down,
       std::pair{"Uploading your play…", "q-uncommon"}, std::pair{"Reconnecting…", false}, std::nullopt},
      {"unreachable", AccountState::unreachable(userNamed("Nim"), "no answer"), false, EventStreamState::live,
       std::pair{"Offline for now", "q-poor"}, std::nullopt, std::pair{"status", "Can't reach Quillmark right now"}},
      {"pending", AccountState::pending(userNamed("Nim"), "wait"), false, EventStreamState::live,
       std::pair{"Waiting for approval", "q-gold"}, std::nullopt, std::nullopt},
      {"blocked", AccountState::blocked(userNamed("Nim"), "Your account is blocked."), false,
       EventStreamState::live, std::pair{"Blocked", "q-error"}, std::nullopt,
       std::pair{"alert", "Your account is blocked."}},
      {"checking", AccountState::checking(), false, EventStreamState::off, std::pair{"Checking…", "muted"},
       std::nullopt, std::nullopt},
      {"signed out with a message", AccountState::signedOut("The sign-in was cancelled."), false,
       EventStreamState::off, std::pair{"Not signed in", "q-gold"}, std::nullopt,
       std::pair{"alert", "The sign-in was cancelled."}},
      {"signed out", AccountState::signedOut(), false, EventStreamState::off, std::pair{"Not signed in", "q-gold"},
       std::nullopt, std::pair{"alert", "You are not signed in."}},
      {"signing in", AccountState::signingIn("ABCD-EFGH", "https://q.example/device"), false,
       EventStreamState::off, std::pair{"Not signed in", "q-gold"}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecorderExample example = activeExample();
    example.account = c.account;
    example.uploads.busy = c.uploading;
    example.live = c.live;
    page.show(example);

    EXPECT_EQ(queryOne(header(), {.cls = "chapter"}).textContent(), "Signed in as");
    // When the account has no user, as with checking, signed out or signing in, the title falls
    // back to "Your account".
    EXPECT_EQ(queryOne(header(), {.cls = "title"}).textContent(), c.account.user ? "Nim" : "Your account");
    std::vector<const Node*> smalls = queryAll(header(), {.tag = "p", .cls = "small"});
    std::vector<const Node*> badges;
    // The listening line is also a p.small, so it is filtered out to leave only the badge.
    for (const Node* line : smalls) {
      if (!line->hasClass("listening")) badges.push_back(line);
    }
    if (c.badge) {
      ASSERT_EQ(badges.size(), 1u);
      EXPECT_EQ(badges[0]->textContent(), c.badge->first);
      EXPECT_TRUE(badges[0]->hasClass(c.badge->second));
    } else {
      EXPECT_TRUE(badges.empty());
    }
    std::vector<const Node*> listening = queryAll(header(), {.cls = "listening"});
    if (c.listening) {
      ASSERT_EQ(listening.size(), 1u);
      EXPECT_EQ(listening[0]->textContent(), c.listening->first);
      EXPECT_EQ(roleOf(*listening[0]), "status");
      EXPECT_EQ(listening[0]->hasClass("on"), c.listening->second);
    } else {
      EXPECT_TRUE(listening.empty());
    }
    // Notes are searched in the whole tree, not only the header.
    std::vector<const Node*> notes = queryAll(page.tree(), {.cls = "note"});
    if (c.note) {
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(roleOf(*notes[0]), c.note->first);
      EXPECT_EQ(queryOne(*notes[0], {.cls = "note-title"}).textContent(), c.note->second);
    } else {
      EXPECT_TRUE(notes.empty());
    }
  }
}

TEST_F(StatusScreenTest, AccountNotesCarryTheirIconsTextsAndSignIn) {
  RecorderExample example = activeExample();
  example.account = AccountState::blocked(userNamed("Nim"), "Blocked by the administrator.");
  page.show(example);
  const Node& blocked = page.one({.role = "alert"});
  EXPECT_TRUE(blocked.hasClass("error") && blocked.hasClass("tooltip"));
  EXPECT_EQ(iconOf(blocked), "ph ph-prohibit");
  // textContent joins the title and the body with no separator, which is why the two sentences run
  // together.
  EXPECT_EQ(blocked.textContent(), "Blocked by the administrator.Nothing is uploaded from this computer.");

  example.account = AccountState::unreachable(std::nullopt, "no answer");
  page.show(example);
  // The unreachable note is found by class because its role is "status", not "alert", as the table
  // above also expects.
  const Node& offline = page.one({.cls = "note"});
  EXPECT_TRUE(offline.hasClass("warn"));
  EXPECT_EQ(iconOf(offline), "ph ph-wifi-slash");
  // Index 1 is the note's second paragraph: the body that follows the title.
  EXPECT_EQ(queryAll(offline, {.tag = "p"}).at(1)->textContent(),
            "Your sessions wait on this computer and upload when it is back.");

  example.account = AccountState::signedOut();
  page.show(example);
  const Node& signedOut = page.one({.role = "alert"});
  EXPECT_TRUE(signedOut.hasClass("warn"));
  EXPECT_EQ(iconOf(signedOut), "ph ph-sign-in");
  // The Discord sign-in button sits inside the signed-out note itself.
  const Node& signIn = queryOne(signedOut, {.role = "button", .name = "Sign in with Discord"});
  EXPECT_EQ(iconOf(signIn), "ph ph-discord-logo");
}

TEST_F(StatusScreenTest, CheckNowWaitsWhileAnUploadOrAnAddonRuns) {
  struct Case {
    const char* what;
    bool uploading;
    std::string addonState;
    std::optional<std::string> otherState;
    bool busy;
  };
  // Check now is busy while uploads run or while any addon, the primary one or another game's, is
  // checking or updating. An addon waiting for the game does not count as busy.
  const std::vector<Case> cases = {
      {"idle", false, "up-to-date", std::nullopt, false},
      {"uploading", true, "up-to-date", std::nullopt, true},
      {"checking the addon", false, "checking", std::nullopt, true},
      {"updating another game's addon", false, "up-to-date", "updating", true},
      {"an addon that waits for the game", false, "waiting-for-game", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecorderExample example = activeExample();
    example.uploads.busy = c.uploading;
    example.addon = addonState(c.addonState);
    if (c.otherState) example.others = std::vector<OtherGame>{{classicFolder(), addonState(*c.otherState)}};
    page.show(example);
    const Node& check = page.one({.role = "button", .name = "Check now"});
    EXPECT_EQ(check.attribute("title"), "Look for addon and app updates now");
    // aria-disabled is compared with "true", so an absent attribute counts as not busy.
    EXPECT_EQ(check.attribute("aria-disabled") == "true", c.busy);
    // While busy, the spinner replaces the arrows icon; exactly one of the two is ever present.
    EXPECT_EQ(queryAll(check, {.cls = "spinner"}).size(), c.busy ? 1u : 0u);
    EXPECT_EQ(queryAll(check, {.cls = "ph-arrows-clockwise"}).size(), c.busy ? 0u : 1u);
  }
}

TEST_F(StatusScreenTest, AddonCardsByFolderWithTitlesTextsTonesAndProgress) {
  // A notice that asks for /reload gives the gold tone, while a plain notice keeps the up-to-date
  // tone.
  AddonStatus reload = addonState("up-to-date", "1.5.0");
  reload.notice = "Updated to v1.5.0. Type /reload in the game to load it.";
  AddonStatus notice = addonState("up-to-date", "1.5.0");
  notice.notice = "Updated to v1.5.0.";
  AddonStatus updating = addonState("updating", std::nullopt);
  updating.latest = "1.5.0";
  struct Card {
    std::string title, kind, text, tone;
    bool progress;
  };
  struct Case {
    const char* what;
    AddonStatus primary;
    std::optional<FolderRecord> folder;
    std::vector<OtherGame> others;
    std::vector<Card> cards;
  };
  // With a single game, the card is titled "Quillmark addon". Once other games exist, each card
  // names its game. A card with no version reads "Not installed yet" in its kind line.
  const std::vector<Case> cases = {
      {"one current folder", addonState("up-to-date"), foreverFolder(), {},
       {{"Quillmark addon", "WoW: Forever · Version 1.4.0", "Up to date.", "q-uncommon", false}}},
      {"reload advice pending", reload, foreverFolder(), {},
       {{"Quillmark addon", "WoW: Forever · Version 1.5.0", *reload.notice, "q-gold", false}}},
      {"a notice without the advice", notice, foreverFolder(), {},
       {{"Quillmark addon", "WoW: Forever · Version 1.5.0", "Updated to v1.5.0.", "q-uncommon", false}}},
      {"no folder yet", addonState("unknown", std::nullopt), std::nullopt, {},
       {{"Quillmark addon", "WoW: Forever · Not installed yet",
         "The addon is checked as soon as your game folder is set.", "muted", false}}},
      {"two games, one installing", addonState("developer"), foreverFolder(),
       {{classicFolder(), updating}},
       {{"Quillmark for WoW: Forever", "WoW: Forever · Version 1.4.0",
         "This is a developer copy of the addon, so the app leaves it alone.", "q-epic", false},
        {"Quillmark for WoW Classic Era", "WoW Classic Era · Not installed yet", "Installing the addon (v1.5.0)…",
         "muted", true}}},
      {"a classic primary folder", addonState("error"), classicFolder(), {},
       {{"Quillmark addon", "WoW Classic Era · Version 1.4.0",
         "The addon could not be updated. The app tries again later.", "q-error", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecorderExample example = activeExample();
    example.addon = c.primary;
    example.folder = c.folder;
    example.others = c.others;
    page.show(example);
    std::vector<const Node*> cards = queryAll(page.tree(), {.tag = "article"});
    ASSERT_EQ(cards.size(), c.cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
      const Node& card = *cards[i];
      // The ids number the cards in document order, so each article's aria-labelledby points at
      // its own h3.
      std::string id = "addon-title-" + std::to_string(i);
      EXPECT_EQ(card.attribute("aria-labelledby"), id);
      const Node& title = queryOne(card, {.tag = "h3"});
      EXPECT_EQ(title.attribute("id"), id);
      EXPECT_EQ(title.textContent(), c.cards[i].title);
      // Every title carries q-epic whatever the addon state; only the status line changes tone.
      EXPECT_TRUE(title.hasClass("q-epic"));
      EXPECT_EQ(queryOne(card, {.cls = "kind"}).textContent(), c.cards[i].kind);
      const Node& line = queryOne(card, {.cls = "addon-line"});
      EXPECT_EQ(roleOf(line), "status");
      EXPECT_EQ(line.textContent(), c.cards[i].text);
      // The class attribute is printed on failure to show which tone was rendered.
      EXPECT_TRUE(line.hasClass(c.cards[i].tone)) << *line.attribute("class");
      // Only the card whose addon is updating shows a progress bar.
      EXPECT_EQ(queryAll(card, {.cls = "xp"}).size(), c.cards[i].progress ? 1u : 0u);
    }
  }
}

TEST_F(StatusScreenTest, ProblemsShowTheirOwnerMessageAndWhetherTheyAreRetried) {
  RecorderExample example = activeExample();
  // Each problem holds an owner, a message, a time and a retried flag. The first one is retried
  // and the second is not.
  example.uploads.problems = {
      {{OwnerKind::Account, "Account", std::nullopt}, "The service did not answer.", "2026-01-01T00:00:00.000Z", true},
      {{std::nullopt, "Saved variables", std::nullopt}, "The file is larger than the 20 MB the service accepts.",
       "2026-01-01T00:00:00.000Z", false},
  };
  page.show(example);
  std::vector<const Node*> problems = queryAll(page.tree(), {.role = "alert"});
  ASSERT_EQ(problems.size(), 2u);
  // A retried problem is a warning with an hourglass icon and a "Trying again shortly." line.
  EXPECT_TRUE(problems[0]->hasClass("warn"));
  EXPECT_EQ(iconOf(*problems[0]), "ph ph-hourglass-medium");
  EXPECT_EQ(queryOne(*problems[0], {.cls = "note-title"}).textContent(), "Account");
  EXPECT_EQ(queryOne(*problems[0], {.tag = "app-owner-line"}).textContent(), "Account");
  EXPECT_EQ(queryOne(*problems[0], {.cls = "muted"}).textContent(), "Trying again shortly.");
  // A problem that is not retried is an error with a warning icon and no retry line, so its text
  // is just the title followed by the message.
  EXPECT_TRUE(problems[1]->hasClass("error"));
  EXPECT_EQ(iconOf(*problems[1]), "ph ph-warning");
  EXPECT_EQ(problems[1]->textContent(), "Saved variablesThe file is larger than the 20 MB the service accepts.");
}

TEST_F(StatusScreenTest, YourPlayCountsTheUploadsAndListsRecentAndNotPlayedFiles) {
  RecorderExample example = activeExample();
  // Times are derived from the virtual loop's start clock, so 3 * 60'000 ms before it always reads
  // "3 minutes ago".
  const std::int64_t now = testing::VirtualLoop::kStartWallClockMs;
  CharacterRecord thrall;
  thrall.name = "Thrall";
  thrall.realm = "Doomhammer";
  OwnerRecord character{OwnerKind::Character, "Thrall", thrall};
  example.uploads.count = 12;
  example.uploads.queued = 2;
  example.uploads.busy = true;
  example.uploads.lastUploadAt = isoTime(now - 3 * 60'000);
  // The second row's true flag makes it read "already had it" instead of a time.
  example.uploads.recent = {{character, isoTime(now - 3 * 60'000), false},
                            {{OwnerKind::Account, "Account", std::nullopt}, isoTime(now - 86'400'000), true}};
  example.uploads.notPlayed = {{character, "No game project in the saved data yet.", isoTime(now)}};
  page.show(example);

  const Node& play = *queryAll(page.tree(), {.tag = "section"}).at(0);
  EXPECT_EQ(play.attribute("aria-labelledby"), "play-title");
  EXPECT_EQ(queryOne(play, {.tag = "h3"}).textContent(), "Your play");
  std::vector<const Node*> values = queryAll(play, {.tag = "dd"});
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0]->textContent(), "12 · 2 waiting");
  // The queued count sits in its own gold span after the total: 12 uploads, then " · 2 waiting".
  EXPECT_EQ(queryOne(*values[0], {.cls = "q-gold"}).textContent(), " · 2 waiting");
  EXPECT_EQ(values[1]->textContent(), "3 minutes ago");
  // The folder value shows the folder name and the game version, and its title holds the full
  // path.
  EXPECT_EQ(values[2]->textContent(), "_forever_ (1.63.0.123)");
  EXPECT_EQ(values[2]->attribute("title"), foreverFolder().path);
  // The bar appears because uploads.busy is set.
  EXPECT_EQ(queryAll(play, {.cls = "xp"}).size(), 1u);

  const Node& recent = *queryAll(play, {.tag = "ul", .cls = "recent"}).at(0);
  // The recent list has no "quiet" class; that class marks the separate not-played list and its
  // owner lines.
  EXPECT_FALSE(recent.hasClass("quiet"));
  std::vector<const Node*> rows = queryAll(recent, {.tag = "li"});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(queryOne(*rows[0], {.cls = "name"}).textContent(), "Thrall");
  EXPECT_EQ(queryOne(*rows[0], {.cls = "when"}).textContent(), "3 minutes ago");
  EXPECT_EQ(queryOne(*rows[1], {.cls = "when"}).textContent(), "already had it");

  const Node& quiet = queryOne(play, {.tag = "ul", .cls = "quiet"});
  EXPECT_TRUE(queryOne(quiet, {.tag = "app-owner-line"}).hasClass("quiet"));
  const Node& message = queryOne(quiet, {.cls = "not-played"});
  EXPECT_EQ(message.textContent(), "No game project in the saved data yet.");
  EXPECT_TRUE(message.hasClass("q-poor"));
  // The h4 headings appear only for lists that have entries; the next test shows none when both
  // lists are empty.
  EXPECT_EQ(texts({.tag = "h4"}), (std::vector<std::string>{"Last uploads", "Not played yet"}));
}

// With no folder and no uploads, the panel reads 0 and "never", the folder value and its title are
// empty, and the setting label stays singular.
TEST_F(StatusScreenTest, NoFolderAndNoUploadsLeaveThePanelEmpty) {
  RecorderExample example = activeExample();
  example.folder = std::nullopt;
  page.show(example);
  std::vector<const Node*> values = queryAll(page.tree(), {.tag = "dd"});
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0]->textContent(), "0");
  EXPECT_EQ(values[1]->textContent(), "never");
  EXPECT_EQ(values[2]->textContent(), "");
  EXPECT_EQ(values[2]->attribute("title"), "");
  EXPECT_TRUE(texts({.tag = "h4"}).empty());
  EXPECT_EQ(page.count({.cls = "xp"}), 0u);
  EXPECT_EQ(page.count({.cls = "setting-name", .text = "Game folder"}), 1u);
  EXPECT_EQ(page.count({.cls = "path"}), 0u);
}

TEST_F(StatusScreenTest, ClassicFoldersAddTheirHintsAndTheFolderRowListsEveryFolder) {
  RecorderExample example = activeExample();
  example.folder = classicFolder();
  page.show(example);
  // A Classic primary folder adds both hints: one in the play panel and one beside the Tester
  // switch.
  EXPECT_EQ(page.count({.text = "Classic Era play stays on this computer: Quillmark never uploads it."}), 1u);
  EXPECT_EQ(page.count({.text = "WoW: Forever only. Classic Era play is never uploaded."}), 1u);

  example.folder = foreverFolder();
  example.extraFolders = std::vector<FolderRecord>{classicFolder()};
  example.others = std::vector<OtherGame>{{classicFolder(), addonState("up-to-date")}};
  page.show(example);
  // With a Forever primary folder and a Classic extra folder, only the Tester hint stays, and the
  // label becomes plural.
  EXPECT_EQ(page.count({.text = "Classic Era play stays on this computer: Quillmark never uploads it."}), 0u);
  EXPECT_EQ(page.count({.text = "WoW: Forever only. Classic Era play is never uploaded."}), 1u);
  EXPECT_EQ(page.count({.cls = "setting-name", .text = "Game folders"}), 1u);
  // Paths are listed with the primary folder first, then the extra folders.
  EXPECT_EQ(texts({.cls = "path"}), (std::vector<std::string>{foreverFolder().path, classicFolder().path}));

  example.others.reset();
  example.extraFolders.reset();
  page.show(example);
  // With no extra Classic folder, the Tester hint goes away as well.
  EXPECT_EQ(page.count({.text = "WoW: Forever only. Classic Era play is never uploaded."}), 0u);
}

TEST_F(StatusScreenTest, AnUpdateThatWaitsForTheUserOffersTheInstall) {
  RecorderExample example = activeExample();
  AppUpdateStatus app;
  app.state = AppUpdateState::Available;
  app.current = "2.3.0";
  app.latest = "2.4.0";
  app.autoUpdate = false;
  example.app = app;
  page.show(example);
  // An Available update with auto-update off shows an info note that offers "Install and restart".
  const Node& ready = page.one({.cls = "info"});
  EXPECT_EQ(roleOf(ready), "status");
  EXPECT_EQ(iconOf(ready), "ph ph-sparkle");
  EXPECT_EQ(queryOne(ready, {.cls = "note-title"}).textContent(), "Quillmark 2.4.0 is ready");
  EXPECT_EQ(queryAll(ready, {.role = "button", .name = "Install and restart"}).size(), 1u);
  EXPECT_EQ(page.one({.role = "switch", .name = "Update Quillmark by itself"}).attribute("aria-checked"), "false");

  // In the Ready state with these same fields, no info note is shown.
  app.state = AppUpdateState::Ready;
  example.app = app;
  page.show(example);
  EXPECT_EQ(page.count({.cls = "info"}), 0u);
}

TEST_F(StatusScreenTest, TesterShowsTheWantedValueBusyWhileTheChangeRuns) {
  page.show(activeExample());
  const NodeQuery tester{.role = "switch", .name = "Tester"};
  EXPECT_EQ(page.one(tester).attribute("aria-checked"), "true");
  EXPECT_FALSE(page.one(tester).hasAttribute("aria-busy"));
  EXPECT_EQ(page.count({.text = "Off: your play stays on this computer and nothing is sent."}), 0u);

  // The switch shows the wanted value at once and stays aria-busy until the service answers.
  page.flip("Tester");
  EXPECT_EQ(page.one(tester).attribute("aria-checked"), "false");
  EXPECT_EQ(page.one(tester).attribute("aria-busy"), "true");
  EXPECT_EQ(page.service().tester().value(), true);  // the service has not answered yet

  // Once the service has run, the switch keeps the new value, loses aria-busy, and the "Off" line
  // appears in gold.
  page.loop.runUntilIdle();
  EXPECT_EQ(page.service().tester().value(), false);
  EXPECT_EQ(page.one(tester).attribute("aria-checked"), "false");
  EXPECT_FALSE(page.one(tester).hasAttribute("aria-busy"));
  const Node& off = page.one({.text = "Off: your play stays on this computer and nothing is sent."});
  EXPECT_EQ(roleOf(off), "status");
  EXPECT_TRUE(off.hasClass("q-gold"));
}

TEST_F(StatusScreenTest, WorldMapPathsShowTheChangeUntilItEnds) {
  RecorderExample example = activeExample();
  example.addon.world = false;
  page.show(example);
  const NodeQuery world{.role = "switch", .name = "Detailed world map paths"};
  EXPECT_EQ(page.one(world).attribute("aria-checked"), "false");
  EXPECT_EQ(page.count({.text = "Removed."}), 0u);

  page.flip("Detailed world map paths");
  page.loop.advance(1'500);  // half way through the example's download
  // Halfway through, both the status line and the bar's --xp-fill show 50%; the bar has no "busy"
  // class because the amount done is known.
  EXPECT_EQ(page.one(world).attribute("aria-checked"), "true");
  const Node& line = page.one({.text = "Downloading the world map data… 50%"});
  EXPECT_EQ(roleOf(line), "status");
  EXPECT_TRUE(line.hasClass("muted"));
  const Node& bar = queryOne(page.one({.cls = "settings"}), {.cls = "xp"});
  EXPECT_EQ(bar.attribute("style"), "--xp-fill: 50%");
  EXPECT_FALSE(bar.hasClass("busy"));

  page.loop.runUntilIdle();
  // When the download ends, the line reads "Installed." with a check icon in the up-to-date tone.
  const Node& done = page.one({.text = "Installed."});
  EXPECT_TRUE(done.hasClass("q-uncommon"));
  EXPECT_EQ(iconOf(done), "ph ph-check-circle");

  // Turned off again on this screen, the data's removal is said.
  page.flip("Detailed world map paths");
  page.loop.runUntilIdle();
  EXPECT_EQ(page.one(world).attribute("aria-checked"), "false");
  EXPECT_EQ(page.count({.text = "Removed."}), 1u);
}

TEST_F(StatusScreenTest, OtherSettingsFollowTheServiceAfterTheirChange) {
  RecorderExample example = activeExample();
  AppUpdateStatus ready;
  ready.state = AppUpdateState::Ready;
  ready.latest = "2.4.0";
  example.app = ready;
  page.show(example);
  EXPECT_EQ(page.one({.role = "switch", .name = "Start with the computer"}).attribute("aria-checked"), "true");

  page.flip("Update Quillmark by itself");
  // The switch turns off at once, and a note titled "Quillmark 2.4.0 is ready" is on the screen.
  EXPECT_EQ(page.one({.role = "switch", .name = "Update Quillmark by itself"}).attribute("aria-checked"), "false");
  EXPECT_EQ(page.count({.cls = "note-title", .text = "Quillmark 2.4.0 is ready"}), 1u);

  page.pressButton("Change");
  // Pressing Change asks the service to change the folder, so its changingFolder value becomes
  // true.
  EXPECT_TRUE(page.service().changingFolder().value());
}

// Every action is a button or a switch, so Tab reaches it and Enter or Space
// presses it; they come in the order the screen reads.
TEST_F(StatusScreenTest, ActionsComeInReadingOrder) {
  RecorderExample example = activeExample();
  example.account = AccountState::signedOut();
  page.show(example);
  std::vector<std::string> order;
  // The empty query matches every node; each node that carries data-action must be a button, and
  // their names are gathered in tree order.
  for (const Node* node : queryAll(page.tree(), {})) {
    if (node->hasAttribute("data-action")) {
      EXPECT_EQ(node->tag(), "button");
      order.push_back(accessibleName(*node));
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Check now", "Sign in with Discord", "Tester", "Start with the computer",
                                             "Update Quillmark by itself", "Detailed world map paths", "Change",
                                             "Sign out"}));
}

}  // namespace
}  // namespace quillmark

namespace quillmark {
namespace {

// The service cannot be reached while Tester is switched off: the toggle
// shows off and busy, then the service's value again with the error.
TEST(StatusScreenHostedTest, AFailedTesterChangeReturnsToTheServicesValueWithTheError) {
  // The hosted service is held in an optional so it can be destroyed before the test ends.
  testing::ScreenFixture page{[](RecorderService& service) { return std::make_unique<StatusScreen>(service); }};
  std::optional<testing::HostedService> hosted{std::in_place};
  // init runs to completion on the fixture's loop before the account state is set directly on the
  // recorder.
  testing::runTask(page.loop, hosted->service->init());
  hosted->service->recorder()->account().state().set(AccountState::blocked(userNamed("Nim"), "Blocked."));
  // The PUT to the tester endpoint returns this deferred task, so the request stays pending until
  // the test settles it.
  Deferred<FetchAnswer> answer;
  hosted->ports.fetch->handle("PUT", "https://quillmark.example/api/me/tester",
                              [answer](const testing::ScriptedFetch::Request&) { return answer.task(); });
  page.showService(*hosted->service);

  const NodeQuery tester{.role = "switch", .name = "Tester"};
  page.flip("Tester");
  EXPECT_EQ(page.one(tester).attribute("aria-checked"), "false");
  EXPECT_EQ(page.one(tester).attribute("aria-busy"), "true");

  // Rejecting with a NetworkError, then running only the tasks that are ready, delivers the
  // failure to the screen.
  answer.reject(std::make_exception_ptr(NetworkError("offline")));
  page.loop.runReady();
  // The switch falls back to the service's value, true, and stops being busy.
  EXPECT_EQ(page.one(tester).attribute("aria-checked"), "true");
  EXPECT_FALSE(page.one(tester).hasAttribute("aria-busy"));
  const Node& error = page.one({.role = "alert", .cls = "q-error"});
  // The error names the host of the request and asks the user to try again.
  EXPECT_EQ(error.textContent(), "quillmark.example could not be reached; try again in a moment.");
  EXPECT_TRUE(queryOne(error, {.tag = "i"}).hasClass("ph-warning"));
  // The "Off" line stays hidden because the change never took effect.
  EXPECT_EQ(page.count({.text = "Off: your play stays on this computer and nothing is sent."}), 0u);

  // The page is cleared before the hosted service is reset, so the screen is gone before the
  // service it was shown with.
  page.clear();
  hosted.reset();
}

}  // namespace
}  // namespace quillmark
