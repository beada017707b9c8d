/*
 * Tests SetupFlow, a four-step setup: game folder, sign-in, approval and done. The flow opens on
 * the step the service's state has reached. It follows account changes forward and back, and Back
 * and Next let the user move between steps. Fixture tests render it over an example service whose
 * values they set. Hosted tests run the core over fakes to check a lost folder grant and the flow
 * following sign-in.
 */
#include "ui/screens/setup_flow.hpp"

#include "tests/ui/screens/hosted_service.hpp"
#include "tests/ui/screens/screen_fixture.hpp"
#include "ui/game/candidate_label.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::activeExample;
using testing::classicFolder;
using testing::foreverFolder;
using testing::userNamed;

// Builds a detection candidate under one drive folder; its reason contains the folder name, so
// each candidate's text is unique.
FolderCandidate candidate(std::string name, Verdict verdict, std::optional<std::string> build = std::nullopt) {
  FolderCandidate made;
  made.path = "D:\\World of Warcraft\\" + name;
  made.folderName = std::move(name);
  made.verdict = verdict;
  made.buildVersion = std::move(build);
  made.reason = "Found by its " + made.folderName + " folder.";
  return made;
}

// Builds a sign-in that has a device code and its page. waiting, letIn and live pick the step and
// wording the flow shows, as the approval cases show.
AccountState signingInWith(std::optional<std::string> waiting, std::optional<bool> letIn, bool live = false) {
  AccountState state = AccountState::signingIn("WDJB-MJHT", "https://quillmark.example/device?code=WDJB-MJHT");
  state.waiting = std::move(waiting);
  state.letIn = letIn;
  state.live = live;
  return state;
}

class SetupFlowTest : public ::testing::Test {
 protected:
  // Each show builds a fresh service and flow, so the flow opens anew on the step the example has
  // reached.
  void show(RecorderExample example) { page.show(std::move(example)); }
  void showAccount(AccountState account) {
    RecorderExample example = activeExample();
    example.account = std::move(account);
    show(example);
  }
  std::string chapter() { return page.one({.cls = "chapter"}).textContent(); }
  std::string title() { return page.one({.tag = "h2"}).textContent(); }
  const Node& marker() { return page.one({.cls = "marker"}); }
  const Node& frame() { return page.one({.tag = "section"}); }
  // One class per step in the step list, such as "current", "done" or "later".
  std::vector<std::string> gems() {
    std::vector<std::string> all;
    for (const Node* item : queryAll(page.one({.tag = "nav", .name = "Setup steps"}), {.tag = "li"})) {
      all.push_back(std::string(*item->attribute("class")));
    }
    return all;
  }
  std::vector<std::string> buttons() {
    std::vector<std::string> all;
    for (const Node* node : queryAll(page.tree(), {.role = "button"})) all.push_back(accessibleName(*node));
    return all;
  }
  bool enabled(const std::string& name) {
    // A disabled button is marked with aria-disabled rather than removed, so it still appears in
    // buttons() and can be found by name.
    return page.one({.role = "button", .name = name}).attribute("aria-disabled") != "true";
  }

  testing::ScreenFixture page{[](RecorderService& service) {
    // The callback given to SetupFlow does nothing in these tests.
    return std::make_unique<SetupFlow>(service, [] {});
  }};
};

TEST_F(SetupFlowTest, AFirstStartAsksForTheGameFolder) {
  RecorderExample example = activeExample();
  // Signed out with no folder, the flow starts on step 1 with Next disabled, no Back button, and a
  // warning that no game folder was found.
  example.account = AccountState::signedOut();
  example.folder.reset();
  show(example);
  EXPECT_EQ(chapter(), "Step 1 of 4");
  EXPECT_EQ(title(), "Find your game");
  EXPECT_EQ(frame().attribute("aria-labelledby"), "step-title");
  EXPECT_EQ(page.one({.tag = "h2"}).attribute("id"), "step-title");
  EXPECT_EQ(marker().textContent(), "!");
  EXPECT_TRUE(marker().hasClass("pulse"));
  EXPECT_EQ(marker().attribute("aria-hidden"), "true");
  EXPECT_FALSE(enabled("Next"));
  EXPECT_EQ(page.count({.role = "button", .name = "Back"}), 0u);
  EXPECT_EQ(page.count({.cls = "lead"}), 1u);
  // The current step is marked by its class and by aria-current, and its gem is decoration.
  EXPECT_EQ(gems(), (std::vector<std::string>{"current", "later", "later", "later"}));
  const Node& current = page.one({.tag = "li", .cls = "current"});
  EXPECT_EQ(current.attribute("aria-current"), "step");
  EXPECT_EQ(queryOne(current, {.cls = "gem"}).attribute("aria-hidden"), "true");

  const Node& none = page.one({.cls = "warn"});
  EXPECT_TRUE(queryOne(none, {.tag = "i"}).hasClass("ph-folder-dashed"));
  EXPECT_EQ(queryOne(none, {.cls = "note-title"}).textContent(), "No WoW: Forever or Classic Era folder was found");
  EXPECT_EQ(queryAll(none, {.tag = "p"}).at(1)->textContent(),
            "Choose the folder the game is installed in, for example World of Warcraft\\_classic_beta_ or World of "
            "Warcraft\\_classic_era_.");
  // The two example folder names in the hint are code elements.
  EXPECT_EQ(queryAll(none, {.tag = "code"}).size(), 2u);
  EXPECT_EQ(buttons(), (std::vector<std::string>{"Look again", "Choose folder…", "Next"}));
}

TEST_F(SetupFlowTest, AChosenFolderWaitsOnTheGameStepForNextWhichMaySkipToDone) {
  RecorderExample example = activeExample();
  // A finished example with a second folder opens on the last step. changeFolder sends the flow
  // back to step 1, and Next stays disabled until the user keeps or changes the folder.
  example.extraFolders = std::vector<FolderRecord>{classicFolder()};
  show(example);
  ASSERT_EQ(chapter(), "Step 4 of 4");  // a new flow opens on the reached step
  page.service().changeFolder();
  page.loop.runReady();
  EXPECT_EQ(chapter(), "Step 1 of 4");
  EXPECT_FALSE(enabled("Next"));
  // Keeping the folder turns the marker into a tick and enables Next; the step list already shows
  // sign-in and approval as done.
  page.pressButton("Keep the current folder");

  EXPECT_EQ(chapter(), "Step 1 of 4");
  EXPECT_EQ(marker().textContent(), "\u2714");
  EXPECT_TRUE(marker().hasClass("done"));
  EXPECT_TRUE(enabled("Next"));
  EXPECT_EQ(gems(), (std::vector<std::string>{"current", "done", "done", "later"}));
  std::vector<const Node*> cards = queryAll(frame(), {.cls = "item"});
  ASSERT_EQ(cards.size(), 2u);
  // A card's text joins the folder name, the game label and the path; only the main folder's card
  // adds a Change button.
  EXPECT_EQ(cards[0]->textContent(), "_forever_WoW: Forever" + foreverFolder().path + "Change");
  EXPECT_EQ(cards[1]->textContent(), "_classic_era_WoW Classic Era" + classicFolder().path);
  const Node& addon = page.one({.cls = "addon-line"});
  EXPECT_EQ(roleOf(addon), "status");
  EXPECT_EQ(addon.textContent(), "Addon is up to date (v1.4.0).");
  EXPECT_TRUE(addon.hasClass("q-uncommon"));
  EXPECT_EQ(page.count({.text = "Classic Era play is never uploaded: Quillmark only keeps the addon up to date there."}),
            1u);
  EXPECT_EQ(page.count({.role = "button", .name = "Keep the current folder"}), 0u);

  // Next goes straight to the done step, past the steps already done, and that step offers Finish
  // instead of Next.
  page.pressButton("Next");
  EXPECT_EQ(chapter(), "Step 4 of 4");
  EXPECT_EQ(title(), "Ready to play");
  EXPECT_EQ(gems(), (std::vector<std::string>{"done", "done", "done", "current"}));
  EXPECT_EQ(page.count({.role = "button", .name = "Next"}), 0u);
  EXPECT_EQ(page.count({.role = "button", .name = "Finish"}), 1u);
}

TEST_F(SetupFlowTest, TheSignInStepByAccountState) {
  struct Case {
    const char* what;
    AccountState account;
    std::vector<std::string> statusTexts;
    std::optional<std::string> code;
    std::optional<std::string> alert;
    std::vector<std::string> buttons;
  };
  // Every state before sign-in finishes stays on step 2 with Next disabled. A sign-in button shows
  // only when signed out. The reopen and cancel buttons show only once a code exists. An alert
  // shows only when signed out with an error.
  const std::vector<Case> cases = {
      {"signed out", AccountState::signedOut(), {}, std::nullopt, std::nullopt,
       {"Sign in with Discord", "Back", "Next"}},
      {"signed out after a failure", AccountState::signedOut("The code expired. Try again."), {}, std::nullopt,
       "The code expired. Try again.", {"Sign in with Discord", "Back", "Next"}},
      {"starting", AccountState::signingIn(), {"Starting sign-in…"}, std::nullopt, std::nullopt, {"Back", "Next"}},
      {"with the code", signingInWith(std::nullopt, std::nullopt), {"Waiting for the browser…"}, "WDJB-MJHT",
       std::nullopt, {"Open the page again", "Cancel", "Back", "Next"}},
      {"checking", AccountState::checking(), {"Checking your account…"}, std::nullopt, std::nullopt,
       {"Back", "Next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    showAccount(c.account);
    EXPECT_EQ(chapter(), "Step 2 of 4");
    EXPECT_EQ(title(), "Sign in with Discord");
    EXPECT_TRUE(marker().hasClass("pulse"));
    EXPECT_EQ(gems(), (std::vector<std::string>{"done", "current", "later", "later"}));
    EXPECT_EQ(page.count({.text = "In your browser. Discord only shares your name, and the app remembers this "
                                  "computer: no password to keep."}),
              1u);
    std::vector<std::string> statuses;
    for (const Node* row : queryAll(frame(), {.role = "status"})) statuses.push_back(row->textContent());
    EXPECT_EQ(statuses, c.statusTexts);
    EXPECT_EQ(page.count({.cls = "code-box"}), c.code ? 1u : 0u);
    if (c.code) EXPECT_EQ(page.one({.cls = "code"}).textContent(), *c.code);
    std::vector<const Node*> alerts = queryAll(frame(), {.role = "alert"});
    EXPECT_EQ(alerts.size(), c.alert ? 1u : 0u);
    if (c.alert) EXPECT_EQ(alerts[0]->textContent(), *c.alert);
    EXPECT_EQ(buttons(), c.buttons);
    EXPECT_FALSE(enabled("Next"));
  }
}

TEST_F(SetupFlowTest, BackLeadsFromSignInToTheGameStepWhereNextLeadsBack) {
  // Back makes step 1 current with Next enabled, since the folder is set. Next then returns to
  // sign-in rather than skipping ahead.
  showAccount(AccountState::signedOut());
  page.pressButton("Back");
  EXPECT_EQ(chapter(), "Step 1 of 4");
  EXPECT_EQ(page.count({.role = "button", .name = "Back"}), 0u);
  EXPECT_TRUE(enabled("Next"));
  page.pressButton("Next");
  EXPECT_EQ(chapter(), "Step 2 of 4");
}

TEST_F(SetupFlowTest, TheApprovalStepByAccountState) {
  struct Case {
    const char* what;
    AccountState account;
    EventStreamState live;
    std::string title;
    std::string markerClass;
    std::string parchment;
    bool parchmentIsStatus;
    std::optional<std::string> caption;
    std::optional<std::pair<std::string, bool>> listening;
    std::vector<std::string> buttons;
  };
  const std::string waitText =
      "You are signed in, but Quillmark is invite-only: Tavek approves each new account. Once he has, the page in "
      "your browser shows Approve by itself: approve this computer there with the same code.";
  const std::string pendingText =
      "Quillmark is invite-only, so Tavek approves each new account. This step moves on by itself once he has; "
      "your sessions wait on this computer until then.";
  // The approval cases are a sign-in waiting for an administrator, one already let in, and a
  // pending account. The listening line follows live for a sign-in, and the event stream for a
  // pending account. The let-in case has no listening line and a pulsing marker. The parchment is
  // a status only when let in or pending.
  const std::vector<Case> cases = {
      {"waiting, listening", signingInWith("Waiting for an administrator.", std::nullopt, true), EventStreamState::off,
       "Waiting for approval", "grey", waitText, false, "The code stays valid for a while:",
       std::pair{std::string("Listening: this moves on the moment Tavek approves."), true},
       {"Open the page again", "Cancel", "Next"}},
      {"waiting, polling", signingInWith("Waiting for an administrator.", false, false), EventStreamState::live,
       "Waiting for approval", "grey", waitText, false, "The code stays valid for a while:",
       std::pair{std::string("Checking every 15 seconds."), false}, {"Open the page again", "Cancel", "Next"}},
      {"let in", signingInWith(std::nullopt, true), EventStreamState::off, "Approve this computer", "pulse",
       "Tavek let you in. Your browser's page shows Approve now (it reloads by itself): approve this computer there.",
       true, "Check that the page shows this code:", std::nullopt, {"Open the page again", "Cancel", "Next"}},
      {"pending, stream live", AccountState::pending(userNamed("Nim"), "wait"), EventStreamState::live,
       "Waiting for approval", "grey", pendingText, true, std::nullopt,
       std::pair{std::string("Listening: this moves on the moment Tavek approves."), true},
       {"Check now", "Sign out", "Next"}},
      {"pending, stream down", AccountState::pending(userNamed("Nim"), "wait"), EventStreamState::down,
       "Waiting for approval", "grey", pendingText, true, std::nullopt,
       std::pair{std::string("Checking every few minutes."), false}, {"Check now", "Sign out", "Next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecorderExample example = activeExample();
    example.account = c.account;
    example.live = c.live;
    show(example);
    EXPECT_EQ(chapter(), "Step 3 of 4");
    EXPECT_EQ(title(), c.title);
    EXPECT_EQ(marker().textContent(), "!");
    EXPECT_TRUE(marker().hasClass(c.markerClass));
    const Node& parchment = page.one({.cls = "parchment"});
    EXPECT_EQ(parchment.textContent(), c.parchment);
    EXPECT_EQ(roleOf(parchment), c.parchmentIsStatus ? "status" : "");
    EXPECT_EQ(page.count({.cls = "code-box"}), c.caption ? 1u : 0u);
    if (c.caption) {
      EXPECT_EQ(queryOne(page.one({.cls = "code-box"}), {.cls = "small"}).textContent(), *c.caption);
      EXPECT_EQ(page.one({.cls = "code"}).textContent(), "WDJB-MJHT");
    }
    std::vector<const Node*> listening = queryAll(page.tree(), {.cls = "listening"});
    EXPECT_EQ(listening.size(), c.listening ? 1u : 0u);
    if (c.listening) {
      EXPECT_EQ(listening[0]->textContent(), c.listening->first);
      EXPECT_EQ(roleOf(*listening[0]), "status");
      EXPECT_EQ(listening[0]->hasClass("on"), c.listening->second);
    }
    EXPECT_EQ(buttons(), c.buttons);
    // The approval step has no Back button in any of these cases.
    EXPECT_EQ(page.count({.role = "button", .name = "Back"}), 0u);
  }
}

TEST_F(SetupFlowTest, TheDoneStepByAccountStateWithTheAddonCards) {
  RecorderExample example = activeExample();
  // An unreachable account with no user known: step 4 says "you" in place of a name, shows a
  // status warning and a pulsing "?" marker.
  example.account = AccountState::unreachable(std::nullopt, "down");  // no user known
  AddonStatus updating = testing::addonState("updating", std::nullopt);
  updating.latest = "1.5.0";
  // The main addon is installing, with nothing installed yet, so its status names the latest
  // version; only the main game's card has an xp element.
  example.addon = updating;
  example.others = std::vector<OtherGame>{{classicFolder(), testing::addonState("waiting-for-game")}};
  show(example);
  EXPECT_EQ(chapter(), "Step 4 of 4");
  EXPECT_EQ(marker().textContent(), "?");
  EXPECT_TRUE(marker().hasClass("pulse"));
  EXPECT_EQ(page.one({.cls = "signed-in"}).textContent(),
            "Signed in as you. Play as usual: after each session Quillmark sends what the addon noted, and the routes "
            "get better.");
  const Node& offline = page.one({.cls = "warn"});
  EXPECT_EQ(roleOf(offline), "status");
  EXPECT_EQ(offline.textContent(), "Can't reach Quillmark right now. Your sessions wait and upload when it is back.");
  std::vector<const Node*> cards = queryAll(frame(), {.cls = "addon"});
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(queryOne(*cards[0], {.cls = "name"}).textContent(), "Quillmark addon");
  EXPECT_EQ(queryOne(*cards[0], {.role = "status"}).textContent(), "Installing the addon (v1.5.0)…");
  EXPECT_TRUE(queryOne(*cards[0], {.role = "status"}).hasClass("muted"));
  EXPECT_EQ(queryAll(*cards[0], {.cls = "xp"}).size(), 1u);
  EXPECT_EQ(queryOne(*cards[1], {.cls = "name"}).textContent(), "Quillmark for WoW Classic Era");
  EXPECT_TRUE(queryOne(*cards[1], {.role = "status"}).hasClass("q-gold"));
  EXPECT_EQ(queryAll(*cards[1], {.cls = "xp"}).size(), 0u);

  example = activeExample();
  example.folder = classicFolder();
  // With the classic folder as the main one, the signed-in text says play stays on this computer,
  // and no note appears.
  show(example);
  EXPECT_EQ(page.one({.cls = "signed-in"}).textContent(),
            "Signed in as Nim. Play as usual: Quillmark keeps the addon up to date. Classic Era play stays on this "
            "computer and is never uploaded.");
  EXPECT_EQ(page.one({.cls = "q-gold"}).textContent(), "Nim");
  EXPECT_EQ(page.count({.cls = "note"}), 0u);

  // A blocked account replaces the signed-in text with an alert.
  example.account = AccountState::blocked(userNamed("Nim"), "Blocked by the administrator.");
  show(example);
  const Node& blocked = page.one({.role = "alert"});
  EXPECT_TRUE(queryOne(blocked, {.tag = "i"}).hasClass("ph-prohibit"));
  EXPECT_EQ(blocked.textContent(), "Blocked by the administrator.Nothing is uploaded from this computer.");
  EXPECT_EQ(page.count({.cls = "signed-in"}), 0u);
}

TEST_F(SetupFlowTest, PicksAreUsedTogether) {
  RecorderExample example = activeExample();
  example.folder.reset();
  FolderCandidate forever = candidate("_forever_", Verdict::Yes, "1.63.0.1");
  FolderCandidate classic = candidate("_classic_era_", Verdict::No, "1.15.7");
  // Both folders are picks, so the flow offers them together with their reasons and one "Use these
  // folders" button, plus the classic note. Using the picks clears the detection.
  example.detection = DetectionResult{{forever, classic}, {forever, classic}, forever};
  show(example);
  const Node& found = page.one({.cls = "found"});
  std::vector<std::string> reasons;
  for (const Node* reason : queryAll(found, {.cls = "reason"})) reasons.push_back(reason->textContent());
  EXPECT_EQ(reasons, (std::vector<std::string>{forever.reason, classic.reason}));
  EXPECT_EQ(queryAll(found, {.cls = "candidate"}).at(0)->textContent(), "_forever_ WoW: Forever");
  EXPECT_TRUE(queryAll(found, {.cls = "name"}).at(0)->hasClass("q-uncommon"));
  EXPECT_EQ(buttons(), (std::vector<std::string>{"Choose another…", "Use these folders", "Next"}));
  EXPECT_EQ(page.count({.text = "Classic Era play is never uploaded: Quillmark only keeps the addon up to date there."}),
            1u);

  page.pressButton("Use these folders");
  EXPECT_EQ(page.service().detection().value(), std::nullopt);

  // With a single pick, the button is singular and the classic note is gone.
  example.detection = DetectionResult{{forever}, {forever}, forever};
  show(example);
  EXPECT_EQ(page.count({.role = "button", .name = "Use this folder"}), 1u);
  EXPECT_EQ(page.count({.text = "Classic Era play is never uploaded: Quillmark only keeps the addon up to date there."}),
            0u);
}

TEST_F(SetupFlowTest, CandidatesAreTickedOnePerGame) {
  RecorderExample example = activeExample();
  example.folder.reset();
  FolderCandidate first = candidate("_retail_", Verdict::Likely);
  FolderCandidate second = candidate("_beta_", Verdict::Likely);
  FolderCandidate classic = candidate("_classic_era_", Verdict::No, "1.15.7");
  FolderCandidate other = candidate("_ptr_", Verdict::No);
  // With no picks, each candidate is a toggle button, and ticks are kept one per game. The _ptr_
  // candidate is disabled, while _classic_era_, also judged No, can be ticked.
  example.detection = DetectionResult{{first, second, classic, other}, {}, std::nullopt};
  show(example);
  EXPECT_EQ(page.count({.text = "Which folders do you play? One per game."}), 1u);
  auto choiceOf = [](const FolderCandidate& c) {
    // A choice's text joins the folder name, a space, the candidate label and the reason, which
    // together single out one button.
    return NodeQuery{.tag = "button", .cls = "choice",
                     .text = c.folderName + " " + std::string(candidateLabel(c).label) + c.reason};
  };
  auto choice = [&](const FolderCandidate& c) -> const Node& { return page.one(choiceOf(c)); };
  auto ticked = [&](const FolderCandidate& c) { return choice(c).attribute("aria-pressed") == "true"; };
  auto tick = [&](const FolderCandidate& c) { page.press(choiceOf(c)); };

  EXPECT_TRUE(choice(other).hasAttribute("disabled"));
  EXPECT_FALSE(enabled("Use this folder"));

  tick(first);
  EXPECT_TRUE(ticked(first));
  EXPECT_TRUE(choice(first).hasClass("picked"));
  EXPECT_TRUE(queryOne(choice(first), {.tag = "i"}).hasClass("ph-check-square"));
  EXPECT_TRUE(queryOne(choice(second), {.tag = "i"}).hasClass("ph-folder"));
  EXPECT_TRUE(enabled("Use this folder"));

  tick(second);  // the same game: it takes the first one's place
  EXPECT_FALSE(ticked(first));
  EXPECT_TRUE(ticked(second));
  EXPECT_EQ(page.count({.role = "button", .name = "Use this folder"}), 1u);

  tick(classic);
  EXPECT_TRUE(ticked(second) && ticked(classic));
  EXPECT_EQ(page.count({.role = "button", .name = "Use these folders"}), 1u);

  tick(classic);  // unticked again
  EXPECT_FALSE(ticked(classic));

  tick(classic);
  page.pressButton("Use these folders");
  // Using the ticks clears the detection, and the choices leave the page.
  EXPECT_EQ(page.service().detection().value(), std::nullopt);
  EXPECT_EQ(page.count({.cls = "choice"}), 0u);
}

}  // namespace
}  // namespace quillmark

namespace quillmark {
namespace {

// A stored folder the grants no longer reach (the granted folders were lost)
// starts no folder: the window shows the game step, which names the folder,
// and choosing it again in the dialog grants it anew and carries on.
TEST(SetupFlowHostedTest, AFolderTheGrantsLostIsChosenAgainOnTheGameStep) {
  // The stored folder exists, but every file call under it fails, as when the grants were lost.
  const std::string game = "/games/wow/_forever_";
  testing::ScreenFixture page{[](RecorderService& service) { return std::make_unique<SetupFlow>(service, [] {}); }};
  std::optional<testing::HostedService> hosted{std::in_place};
  // The stored client record names the folder, so start reads it and finds the folder unreachable.
  hosted->ports.store->values["client"] = {
      {"path", game}, {"folderName", "_forever_"}, {"buildVersion", "1.15.2"}, {"game", "forever"}};
  hosted->ports.fs->addFolder(game + "/Interface/AddOns");
  hosted->ports.fs->addFolder(game + "/WTF/Account");
  // Every file call whose path starts with the game folder fails with a forbidden error until
  // clearFailures.
  hosted->ports.fs->failWhen([game](const testing::FsCall& call) -> std::optional<std::string> {
    if (!call.path.starts_with(game)) return std::nullopt;
    return "forbidden path: " + call.path;
  });
  testing::runTask(page.loop, hosted->service->init());
  // Start gives no start error and shows the window; the lost folder appears on the game step
  // instead.
  EXPECT_EQ(hosted->service->startError().value(), std::nullopt);
  EXPECT_FALSE(hosted->window.calls.empty()) << "the window shows";
  page.showService(*hosted->service);

  EXPECT_EQ(page.one({.cls = "chapter"}).textContent(), "Step 1 of 4");
  const Node& lost = page.one({.cls = "lost"});
  EXPECT_EQ(roleOf(lost), "alert");
  EXPECT_EQ(queryOne(lost, {.cls = "note-title"}).textContent(), "Choose your game folder again");
  EXPECT_EQ(queryAll(lost, {.tag = "p"}).at(1)->textContent(),
            "Quillmark may no longer open " + game + ". Choose it again, or another one, to carry on.");
  EXPECT_EQ(queryOne(lost, {.tag = "code"}).textContent(), game);

  hosted->ports.fs->clearFailures();  // the dialog grants what it gives
  // Choosing a folder leads to a request for the latest addon release, which is answered here with
  // 404.
  hosted->ports.fetch->answer("GET", hosted->url("api/addon/latest"), 404, R"({"error":"No release yet."})");
  // The folder dialog returns the same folder, chosen again.
  hosted->folders.answers = {game};
  page.pressButton("Choose folder…");
  page.loop.runReady();
  page.pressButton("Use this folder");
  page.loop.runReady();
  EXPECT_EQ(hosted->service->folder().value()->path, game);
  EXPECT_EQ(page.count({.cls = "lost"}), 0u);
  // Choosing it again sets the folder, removes the lost note and leaves one active file watch.
  EXPECT_EQ(hosted->ports.fs->activeWatches(), 1u);

  // The page goes before the hosted service it renders.
  page.clear();
  hosted.reset();
}

// The account as the core's sign-in moves it, with the flow following.
TEST(SetupFlowHostedTest, TheFlowFollowsTheSignInForwardAndBack) {
  testing::ScreenFixture page{[](RecorderService& service) { return std::make_unique<SetupFlow>(service, [] {}); }};
  std::optional<testing::HostedService> hosted{std::in_place};
  // With no token and no stored folder, the test sets the folder on the core after start, so the
  // flow opens on sign-in.
  testing::runTask(page.loop, hosted->service->init());
  Recorder& core = *hosted->service->recorder();
  core.folder().set(foreverFolder());
  page.showService(*hosted->service);
  auto chapter = [&] { return page.one({.cls = "chapter"}).textContent(); };
  auto title = [&] { return page.one({.tag = "h2"}).textContent(); };
  auto marker = [&]() -> const Node& { return page.one({.cls = "marker"}); };
  // Sets the core's account state and runs the loop so that the flow renders again.
  auto becomes = [&](AccountState state) {
    core.account().state().set(std::move(state));
    page.loop.runReady();
  };
  ASSERT_EQ(chapter(), "Step 2 of 4");

  becomes(signingInWith(std::nullopt, std::nullopt));
  EXPECT_EQ(chapter(), "Step 2 of 4");
  // A waiting sign-in moves to approval. With letIn false the marker is grey; with letIn true the
  // wording switches to approving, with a pulse.
  becomes(signingInWith("Waiting for an administrator.", false));
  EXPECT_EQ(chapter(), "Step 3 of 4");
  EXPECT_EQ(title(), "Waiting for approval");
  EXPECT_TRUE(marker().hasClass("grey"));
  becomes(signingInWith("Waiting for an administrator.", true));
  EXPECT_EQ(title(), "Approve this computer");
  EXPECT_TRUE(marker().hasClass("pulse"));

  // A cancelled sign-in goes back to step 2 with no alert, since no error text was given.
  becomes(AccountState::signedOut());  // cancelled
  EXPECT_EQ(chapter(), "Step 2 of 4");
  EXPECT_EQ(page.count({.role = "alert"}), 0u);

  // A blocked account counts as a finished sign-in and jumps to done.
  becomes(AccountState::blocked(userNamed("Nim"), "Blocked."));
  EXPECT_EQ(chapter(), "Step 4 of 4");

  // Back on the game step, the flow waits there for Next.
  becomes(AccountState::signedOut());
  // Once the user steps back to the game step, account changes no longer move the flow until Next
  // is pressed.
  page.pressButton("Back");
  becomes(AccountState::blocked(userNamed("Nim"), "Blocked."));
  EXPECT_EQ(chapter(), "Step 1 of 4");
  page.pressButton("Next");
  EXPECT_EQ(chapter(), "Step 4 of 4");

  // The page goes first, then the hosted service, whose destructor stops the core's timers.
  page.clear();
  hosted.reset();
}

}  // namespace
}  // namespace quillmark
