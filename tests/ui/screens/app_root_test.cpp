/*
 * Tests AppRoot, the top-level screen that picks between the set-up and status screens and draws
 * the footer and error note. AppRootTest renders fixed RecorderExample states through a
 * ScreenFixture and records which example screen the picker asks for. HostedAppRootTest instead
 * drives AppRoot against a HostedService with scripted fetch, token vault, folder dialog and
 * autostart ports. Those tests run the fixture's loop to deliver answers and then check what the
 * user sees.
 */
#include "ui/screens/app_root.hpp"

#include "tests/ui/screens/hosted_service.hpp"
#include "tests/ui/screens/screen_fixture.hpp"
#include "ui/screens/title_bar.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::activeExample;

// The fixture's factory builds AppRoot from the service the ScreenFixture provides, the preview
// keys and a callback. The callback appends each chosen key to shown.
class AppRootTest : public ::testing::Test {
 protected:
  // Each call replaces the displayed example. Settings default to the shared example settings.
  void show(std::optional<RecorderExample> example, RecorderSettings settings = testing::exampleSettings()) {
    page.show(std::move(example), std::move(settings), true);
  }
  // Returns "setup" or "status" only when exactly one element of that tag is rendered. Otherwise
  // it returns "", for example after a failed start.
  std::string content() {
    if (page.count({.tag = "app-setup"}) == 1) return "setup";
    if (page.count({.tag = "app-status"}) == 1) return "status";
    return "";
  }
  const Node& footer() { return page.one({.tag = "footer"}); }

  NoWindowControls controls;
  TitleBarActions titleBar{controls};
  std::vector<std::string> previews{"first-run", "signed-in", "blocked"};
  std::vector<std::string> shown;
  testing::ScreenFixture page{[this](RecorderService& service) {
    return std::make_unique<AppRoot>(service, titleBar, previews, [this](const std::string& key) { shown.push_back(key); });
  }};
};

TEST_F(AppRootTest, AFailedStartShowsTheErrorAloneWithAnEmptyVersion) {
  RecorderSettings shipped = testing::exampleSettings();
  // With preview switched off the start fails, and the test expects the outside-host message as
  // the error text.
  shipped.preview = false;
  show(activeExample(), shipped);
  const Node& error = page.one({.role = "alert"});
  EXPECT_TRUE(error.hasClass("note") && error.hasClass("error") && error.hasClass("tooltip"));
  EXPECT_TRUE(queryOne(error, {.tag = "i"}).hasClass("ph-warning-octagon"));
  EXPECT_EQ(queryOne(error, {.cls = "note-title"}).textContent(), "Quillmark could not start");
  EXPECT_EQ(queryAll(error, {.tag = "p"}).at(1)->textContent(), RecorderService::kOutsideHostMessage);
  EXPECT_EQ(content(), "");
  EXPECT_EQ(page.count({.text = "Starting…"}), 0u);
  EXPECT_EQ(page.count({.tag = "nav", .name = "Example screens"}), 0u);
  EXPECT_EQ(queryAll(footer(), {.tag = "p"}).size(), 1u);  // no app line
  // The two spaces after "client" are where the version would be, which stays empty after a failed
  // start.
  EXPECT_EQ(footer().textContent(), "Quillmark client  · Help and support on Discord");
  EXPECT_EQ(page.count({.tag = "app-title-bar"}), 1u);
}

TEST_F(AppRootTest, TheSetUpShowsWhileTheSetupIsIncompleteOrTheExampleAsksForIt) {
  struct Case {
    const char* what;
    AccountState account;
    bool hasFolder;
    bool setupAtStart;
    std::string expected;
  };
  // Set-up is expected when the account is signed out or pending, when there is no folder, or when
  // the example asks for it. Blocked, unreachable and checking accounts with a folder get the
  // status screen.
  const std::vector<Case> cases = {
      {"active with a folder", AccountState::active(testing::userNamed("Nim")), true, false, "status"},
      {"active without a folder", AccountState::active(testing::userNamed("Nim")), false, false, "setup"},
      {"signed out", AccountState::signedOut(), true, false, "setup"},
      {"pending", AccountState::pending(std::nullopt, "wait"), true, false, "setup"},
      {"blocked", AccountState::blocked(std::nullopt, "no"), true, false, "status"},
      {"unreachable", AccountState::unreachable(std::nullopt, "down"), true, false, "status"},
      {"checking", AccountState::checking(), true, false, "status"},
      {"the example asks for the set-up", AccountState::active(testing::userNamed("Nim")), true, true, "setup"},
  };
  // The same fixture shows every case in turn, so each show must fully replace the previous
  // screen.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecorderExample example = activeExample();
    example.account = c.account;
    if (!c.hasFolder) example.folder.reset();
    example.setupAtStart = c.setupAtStart;
    show(example);
    EXPECT_EQ(content(), c.expected);
  }
}

TEST_F(AppRootTest, FinishShowsTheStatusScreenUntilTheSetupIsIncompleteAgain) {
  RecorderExample example = activeExample();
  example.setupAtStart = true;
  show(example);
  ASSERT_EQ(content(), "setup");
  // Finish leaves the set-up that setupAtStart opened.
  page.pressButton("Finish");
  EXPECT_EQ(content(), "status");

  // "Change" on the status screen brings a new set-up on the game step,
  // which stays shown after the folder change ends.
  page.pressButton("Change");
  ASSERT_EQ(content(), "setup");
  EXPECT_EQ(page.one({.cls = "chapter"}).textContent(), "Step 1 of 4");
  // Keeping the folder ends the folder change but leaves the set-up on step 1.
  page.pressButton("Keep the current folder");
  EXPECT_EQ(content(), "setup");
  EXPECT_EQ(page.one({.cls = "chapter"}).textContent(), "Step 1 of 4");
  // From here Next goes straight from step 1 to step 4.
  page.pressButton("Next");
  EXPECT_EQ(page.one({.cls = "chapter"}).textContent(), "Step 4 of 4");
  page.pressButton("Finish");
  EXPECT_EQ(content(), "status");
}

TEST_F(AppRootTest, TheFooterCarriesTheAppLineTheVersionAndTheHelpLink) {
  struct Case {
    const char* what;
    AppUpdateState state;
    std::optional<std::string> line;
    std::string tone;
    bool restart;
  };
  // Each case gives the footer status text and the class carrying its tone. Only the Ready state
  // adds a Restart now link. Available shows no footer line because the status screen offers it.
  const std::vector<Case> cases = {
      {"up to date", AppUpdateState::UpToDate, std::nullopt, "", false},
      {"downloading", AppUpdateState::Downloading, "Downloading Quillmark 2.4.0…", "muted", false},
      {"ready", AppUpdateState::Ready, "Quillmark 2.4.0 is ready. · Restart now", "muted", true},
      {"available: the status screen offers it", AppUpdateState::Available, std::nullopt, "", false},
      {"failed", AppUpdateState::Error, "The app could not update itself; it tries again later.", "q-error", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecorderExample example = activeExample();
    AppUpdateStatus app;
    app.state = c.state;
    // The versions 2.3.0 and 2.4.0 fill the downloading and ready lines, for example "Downloading
    // Quillmark 2.4.0…".
    app.current = "2.3.0";
    app.latest = "2.4.0";
    example.app = app;
    show(example);
    std::vector<const Node*> lines = queryAll(footer(), {.role = "status"});
    if (c.line) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0]->textContent(), *c.line);
      EXPECT_TRUE(lines[0]->hasClass(c.tone));
    } else {
      EXPECT_TRUE(lines.empty());
    }
    EXPECT_EQ(queryAll(footer(), {.role = "link", .name = "Restart now"}).size(), c.restart ? 1u : 0u);
  }

  AppUpdateStatus updated;
  updated.state = AppUpdateState::UpToDate;
  updated.current = "2.4.0";
  // An up-to-date state with updatedFrom set produces the one-off "Updated to 2.4.0." line in the
  // q-uncommon class.
  updated.updatedFrom = "2.3.0";
  RecorderExample example = activeExample();
  example.app = updated;
  show(example);
  const Node& line = queryOne(footer(), {.role = "status"});
  EXPECT_EQ(line.textContent(), "Updated to 2.4.0.");
  EXPECT_TRUE(line.hasClass("q-uncommon"));

  EXPECT_EQ(queryAll(footer(), {.cls = "ornament"}).at(0)->attribute("aria-hidden"), "true");
  const Node& help = queryOne(footer(), {.role = "link", .name = "Help and support on Discord"});
  EXPECT_EQ(help.attribute("href"), "https://discord.example/invite");
  // The help link carries a data-action besides its href. The hosted test shows that pressing it
  // goes through the host's opener.
  EXPECT_TRUE(help.hasAttribute("data-action"));
  // The last paragraph is the client line. It shows 2.3.0 even though app.current is 2.4.0 in this
  // example.
  EXPECT_EQ(queryAll(footer(), {.tag = "p"}).back()->textContent(),
            "Quillmark client 2.3.0 · Help and support on Discord");
}

TEST_F(AppRootTest, ThePickerListsTheExampleScreensAndReloadsOnTheChosenOne) {
  RecorderExample example = activeExample();
  example.name = "signed-in";
  show(example);
  // The picker offers every preview key in order, and the option matching example.name is marked
  // selected.
  const Node& picker = page.one({.tag = "nav", .name = "Example screens"});
  const Node& list = queryOne(picker, {.tag = "select"});
  std::vector<std::string> keys;
  std::string selected;
  for (const Node* option : queryAll(list, {.tag = "option"})) {
    keys.push_back(std::string(*option->attribute("value")));
    if (option->hasAttribute("selected")) selected = option->textContent();
  }
  EXPECT_EQ(keys, previews);
  EXPECT_EQ(selected, "signed-in");

  // Dispatching the select's action with a key hands that key to the callback once.
  ASSERT_TRUE(page.dispatch(std::string(*list.attribute("data-action")), "blocked"));
  EXPECT_EQ(shown, (std::vector<std::string>{"blocked"}));
}

}  // namespace
}  // namespace quillmark

namespace quillmark {
namespace {

class HostedAppRootTest : public ::testing::Test {
 protected:
  // The page is cleared before hosted is reset, so no view outlives the service it shows. runReady
  // then drains whatever the loop still has ready.
  ~HostedAppRootTest() override {
    page.clear();
    hosted.reset();
    page.loop.runReady();
  }

  NoWindowControls controls;
  TitleBarActions titleBar{controls};
  // This factory passes no preview keys or callback. The picker is only tested in AppRootTest.
  testing::ScreenFixture page{[this](RecorderService& service) { return std::make_unique<AppRoot>(service, titleBar); }};
  // Held in an optional so a test can re-emplace it with other ports and the destructor can reset
  // it at the right point.
  std::optional<testing::HostedService> hosted{std::in_place};
};

// The start waits for the service's answer on the stored token.
TEST_F(HostedAppRootTest, StartingShowsTheWaitingLineThenTheSetUpOnceTheServiceIsReady) {
  // Rebuilt with a vault that holds the token "tok", so the start calls api/me.
  hosted.emplace(std::make_shared<testing::FakeTokenVault>(std::string("tok")));
  // The api/me answer stays pending until me.resolve, which keeps the app in its starting state
  // long enough to inspect it.
  Deferred<FetchAnswer> me;
  hosted->ports.fetch->handle("GET", hosted->url("api/me"), [me](const testing::ScriptedFetch::Request&) {
    return me.task();
  });
  page.showService(*hosted->service);
  const Node& starting = page.one({.role = "status", .cls = "starting"});
  EXPECT_EQ(starting.textContent(), "Starting…");
  EXPECT_EQ(queryAll(starting, {.cls = "spinner"}).size(), 1u);
  EXPECT_TRUE(queryOne(starting, {.tag = "p"}).hasClass("muted"));
  EXPECT_EQ(page.count({.tag = "app-setup"}), 0u);
  EXPECT_EQ(page.count({.tag = "app-status"}), 0u);
  EXPECT_EQ(queryAll(page.one({.tag = "footer"}), {.role = "status"}).size(), 0u);

  // A 403 blocked answer is queued, and runReady delivers it. The start then ends on step 1 of the
  // set-up.
  me.resolve(testing::answerOf(403, R"({"error":"Blocked by the administrator.","account":"blocked"})"));
  page.loop.runReady();
  EXPECT_EQ(page.count({.text = "Starting…"}), 0u);
  EXPECT_EQ(page.count({.tag = "app-setup"}), 1u);
  EXPECT_EQ(page.one({.cls = "chapter"}).textContent(), "Step 1 of 4");
  EXPECT_EQ(hosted->trayHost.icons.size(), 1u);  // the service started once
  // In hosted mode the footer shows the client version 0.1.10.
  EXPECT_EQ(queryAll(page.one({.tag = "footer"}), {.tag = "p"}).back()->textContent(),
            "Quillmark client 0.1.10 · Help and support on Discord");
}

TEST_F(HostedAppRootTest, LinksAndButtonsReachTheHost) {
  page.showService(*hosted->service);
  page.press({.role = "link", .name = "Help and support on Discord"});
  EXPECT_EQ(hosted->ports.opener->opened, (std::vector<std::string>{"https://discord.example/invite"}));

  // A queued nullopt makes the folder dialog act as cancelled. The dialog is still opened once
  // with the service's title.
  hosted->folders.answers.push_back(std::nullopt);  // cancelled
  page.pressButton("Choose folder…");
  EXPECT_EQ(hosted->folders.titles, (std::vector<std::string>{RecorderService::kFolderDialogTitle}));
  EXPECT_EQ(page.service().detection().value(), DetectionResult{});  // the start's detection found nothing
}

TEST_F(HostedAppRootTest, TheStatusScreensSettingsReachTheService) {
  page.showService(*hosted->service);
  Recorder& core = *page.service().recorder();
  // Folder and account are set directly on the core, and runReady lets the screens react. Next and
  // Finish then walk the set-up through to the status screen.
  core.folder().set(testing::foreverFolder());
  core.account().state().set(AccountState::blocked(testing::userNamed("Nim"), "Blocked."));
  page.loop.runReady();
  page.pressButton("Next");
  page.pressButton("Finish");
  ASSERT_EQ(page.count({.tag = "app-status"}), 1u);

  const NodeQuery autostart{.role = "switch", .name = "Start with the computer"};
  EXPECT_EQ(page.one(autostart).attribute("aria-checked"), "true");  // switched on at the first start
  page.press(autostart);
  // Switching autostart off calls the host's disable once and flips aria-checked.
  EXPECT_EQ(hosted->ports.autostart->disables, 1);
  EXPECT_EQ(page.one(autostart).attribute("aria-checked"), "false");

  // Signing out switches the account to signed out and returns to the set-up at step 2.
  page.pressButton("Sign out");
  EXPECT_EQ(page.service().account().value().state, AccountStatus::signedOut);
  EXPECT_EQ(page.count({.tag = "app-setup"}), 1u);
  EXPECT_EQ(page.one({.cls = "chapter"}).textContent(), "Step 2 of 4");
}

}  // namespace
}  // namespace quillmark
