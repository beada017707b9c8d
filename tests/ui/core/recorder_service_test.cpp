// The root service over the real core, with fake host ports and a scripted
// service on virtual time: its start and the show rule, what a failing start
// leaves, the tray's tooltip, the actions the screens call, and the page
// outside the host.
#include "ui/core/recorder_service.hpp"

#include "tests/support/failure_of.hpp"
#include "tests/support/fake_shell_ports.hpp"
#include "tests/ui/core/recorder_fixture.hpp"

#include <gmock/gmock.h>

namespace quillmark {
namespace {

using nlohmann::json;
using testing::kMeUrl;
using testing::kTesterOn;

// The window calls in the order expected when the service shows the window.
const std::vector<std::string> kShown{"show", "unminimize", "focus"};

// The account situations that account() scripts.
enum class Account { SignedOut, Active, Pending, Blocked, Unreachable };

// Builds the real RecorderService over the core's fake ports and fake host pieces: window, tray,
// command line, folder chooser and page events.
class RecorderServiceTest : public testing::RecorderTest {
 protected:
  ~RecorderServiceTest() override {
    // Stops the core only if the service was made and has one, then drains the loop.
    if (service && service->recorder()) service->recorder()->stop();
    loop.runReady();
  }

  // A chosen Forever folder with the addon installed and current, and no
  // saved data yet, so nothing is uploaded.
  void chooseFolder() {
    ports.store->values["client"] = {
        {"path", testing::kGame}, {"folderName", "_forever_"}, {"buildVersion", "1.15.2"}, {"game", "forever"}};
    ports.fs->addFile(testing::kAddonToc, "## Version: 1.2\n");
    // An empty account folder, so there is no saved data to upload.
    ports.fs->addFolder(std::string(testing::kGame) + "/WTF/Account");
    latestIs("1.2");
  }

  // The stored token and the service's answer to it.
  void account(Account kind) {
    // Signed out means no stored token and no scripted answer.
    if (kind == Account::SignedOut) return;
    vault = std::make_shared<testing::FakeTokenVault>(std::string("tok"));
    switch (kind) {
      case Account::Active: meAnswers(kTesterOn); break;
      case Account::Pending:
        fetch().answer("GET", kMeUrl, 403, json{{"error", testing::kWaitingForAdmin}, {"account", "pending"}}.dump());
        break;
      case Account::Blocked:
        fetch().answer("GET", kMeUrl, 403, json{{"error", testing::kBlockedByAdmin}, {"account", "blocked"}}.dump());
        break;
      case Account::Unreachable: fetch().failWith("GET", kMeUrl, "Could not connect to server"); break;
      case Account::SignedOut: break;
    }
    // The app event stream runs while the account is active, pending or unreachable.
    if (kind != Account::Blocked) appStream.hanging();
  }

  // Default settings: the service root, a page address, and preview off.
  RecorderService& make(RecorderSettings settings = {testing::kServiceRoot, "https://discord.example/x", false}) {
    // The deps get a different root, so requests to kMeUrl show the settings' root is the one
    // used.
    RecorderDeps deps = ports.deps("https://elsewhere.example/");
    deps.tokens = vault;
    deps.appUpdates = updates;
    // Aliasing constructor with an empty owner: the pointer refers to the fixture's window without
    // owning it.
    deps.window = std::shared_ptr<WindowVisibility>(std::shared_ptr<void>(), &window);
    service = std::make_unique<RecorderService>(
        std::move(settings), RecorderHost{std::move(deps), window, tray, commandLine, folders, page});
    return *service;
  }
  void init() { runTask(loop, service->init()); }

  testing::FakeAppWindow window;
  testing::FakeTrayHost trayHost;
  testing::FakeProcessControl process;
  Tray tray{trayHost, window, process};
  testing::FakeCommandLine commandLine;
  testing::FakeFolderChooser folders;
  PageEvents page;
  std::unique_ptr<RecorderService> service;
};

// One start scenario and its expected result: whether the window shows and whether the command
// line is read.
struct ShowCase {
  const char* name;
  bool folder;
  Account account;
  bool updatedWhileVisible;
  bool minimized;
  bool shown;
  bool asksCommandLine;
};

// Names each case by `name` in gtest output.
void PrintTo(const ShowCase& c, std::ostream* out) { *out << c.name; }

class ShowRuleTest : public RecorderServiceTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowRuleTest, TheWindowShowsWhenThereIsSomethingToDoOrTheUserStartedIt) {
  const ShowCase& c = GetParam();
  if (c.folder) chooseFolder();
  account(c.account);
  if (c.updatedWhileVisible) {
    // A stored note that an update was installed while the window was visible.
    ports.store->values["appUpdateInstalling"] = {{"from", "0.1.9"}, {"to", "0.1.10"}, {"showWindow", true}};
  }
  commandLine.minimized = c.minimized;
  make();
  init();

  EXPECT_EQ(service->startError().value(), std::nullopt);
  EXPECT_TRUE(service->ready().value());
  // By the table: a missing folder, a signed-out or pending account, or an update made while
  // visible each show the window without reading the command line. Otherwise the minimized flag
  // decides.
  EXPECT_EQ(window.calls, c.shown ? kShown : std::vector<std::string>{});
  EXPECT_EQ(commandLine.asked, c.asksCommandLine ? 1 : 0) << "the flag is read only when nothing else holds";
  // A start without a folder looks for one at once; one with a folder does not.
  loop.runReady();
  // A detection result exists only when the start had no folder.
  EXPECT_EQ(service->detection().value().has_value(), !c.folder);
  EXPECT_FALSE(service->detecting().value());
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ShowRuleTest,
    ::testing::Values(
        ShowCase{"NoFolder", false, Account::Active, false, true, true, false},
        ShowCase{"SignedOut", true, Account::SignedOut, false, true, true, false},
        ShowCase{"WaitingForApproval", true, Account::Pending, false, true, true, false},
        ShowCase{"UpdatedWhileVisible", true, Account::Active, true, true, true, false},
        ShowCase{"StartedByTheUser", true, Account::Active, false, false, true, true},
        ShowCase{"NothingToDo", true, Account::Active, false, true, false, true},
        ShowCase{"Blocked", true, Account::Blocked, false, true, false, true},
        ShowCase{"Unreachable", true, Account::Unreachable, false, true, false, true}),
    [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

TEST_F(RecorderServiceTest, TheStartPutsTheCoresValuesInTheViewsAndKeepsThemFollowing) {
  chooseFolder();
  account(Account::Active);
  commandLine.minimized = true;
  make();
  init();

  Recorder& core = *service->recorder();
  // One account check, made against the settings' root.
  EXPECT_EQ(askedFor("GET " + std::string(kMeUrl)), 1) << "the service root is the build setting";
  EXPECT_EQ(service->account().value().state, AccountStatus::active);
  EXPECT_EQ(service->folder().value(), core.folder().value());
  EXPECT_EQ(service->addon().value().state, "up-to-date");
  // Connecting, because the app stream hangs.
  EXPECT_EQ(service->live().value(), EventStreamState::connecting);
  EXPECT_EQ(service->app().value().current, "0.1.10");
  EXPECT_EQ(service->version().value(), "0.1.10");
  // True without any call from the test, since the first start registers autostart.
  EXPECT_EQ(service->autostart().value(), true) << "the first start registered it";

  std::vector<bool> seen;
  Subscription watching = service->worldPaths().subscribe([&](bool on) { seen.push_back(on); });
  core.worldPaths().set(true);
  core.worldPaths().set(true);
  // The view gives the initial false on subscribe and then passes on each core set, including the
  // unchanged one.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, true})) << "every set, also an unchanged one";

  // The empty address opens nothing, and only the given address is opened.
  service->openPage("");
  service->openPage("https://discord.example/x");
  loop.runReady();
  EXPECT_EQ(ports.opener->opened, std::vector<std::string>{"https://discord.example/x"});

  // The close request hides the window; the program keeps running.
  EXPECT_TRUE(window.requestClose());
  loop.runReady();
  // The close request led only to hide.
  EXPECT_EQ(window.calls, std::vector<std::string>{"hide"});
}

TEST_F(RecorderServiceTest, AFailingSettingsStoreStopsTheStartAfterTheTrayIsThere) {
  // Loading settings fails, which stops the start after the tray is made.
  ports.store->failLoad("The settings file is damaged.");
  make();
  init();

  EXPECT_EQ(service->startError().value(), "The settings file is damaged.");
  EXPECT_FALSE(service->ready().value());
  ASSERT_EQ(trayHost.icons.size(), 1u);
  EXPECT_EQ(trayHost.icons[0].tooltips, std::vector<std::string>{}) << "the tooltip is kept only once started";
  // The command line is not minimized, so the window shows with the error.
  EXPECT_EQ(window.calls, kShown) << "started by the user, the start error shows";
  EXPECT_TRUE(window.requestClose()) << "closing still only hides";
  // The core never started.
  EXPECT_FALSE(service->recorder()->started());
}

TEST_F(RecorderServiceTest, ATrayThatCannotBeMadeIsTheStartError) {
  trayHost.failure = "no notification area";
  make();
  init();

  EXPECT_EQ(service->startError().value(), "no notification area");
  EXPECT_FALSE(service->ready().value());
  EXPECT_FALSE(service->recorder()->started()) << "the core was not started";
}

// A start that fails before the core runs shows the window with its error, as
// a start by the user would; started into the tray, the tray alone tells. The
// error is in place before the window shows.
TEST_F(RecorderServiceTest, AFailedStartShowsItsErrorUnlessStartedIntoTheTray) {
  // Where each case makes the start fail. VersionAfterTheShowRule fails only after the window has
  // already been shown.
  enum class Fault { Settings, Tray, Window, VersionAfterTheShowRule };
  struct Case {
    const char* name;
    Fault fault;
    bool minimized;
    std::string error;
    std::vector<std::string> calls;
    int unhandled;
  };
  // A window that cannot be shown gets only its "show" call, gives the error, and also reaches the
  // unhandled handler once.
  const Case cases[] = {
      {"a damaged settings file", Fault::Settings, false, "The settings file is damaged.", kShown, 0},
      {"a damaged settings file, started minimized", Fault::Settings, true, "The settings file is damaged.", {}, 0},
      {"no notification area", Fault::Tray, false, "no notification area", kShown, 0},
      {"no notification area, started minimized", Fault::Tray, true, "no notification area", {}, 0},
      {"a window that cannot be shown", Fault::Window, false, "no window", {"show"}, 1},
      {"a version that cannot be read shows once", Fault::VersionAfterTheShowRule, false, "no version", kShown, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.calls.clear();
    window.failure.reset();
    trayHost.failure.reset();
    // A fresh store for each case, because failLoad would otherwise carry over into the next one.
    ports.store = std::make_shared<testing::MemorySettingsStore>();
    // Restores the version that the previous case may have removed.
    updates->current = "0.1.10";
    switch (c.fault) {
      case Fault::Settings: ports.store->failLoad("The settings file is damaged."); break;
      case Fault::Tray: trayHost.failure = "no notification area"; break;
      case Fault::Window: window.failure = "no window"; break;
      case Fault::VersionAfterTheShowRule: updates->current.reset(); break;
    }
    commandLine.minimized = c.minimized;
    std::vector<std::string> unhandled;
    setUnhandledFailureHandler([&](std::exception_ptr failure) { unhandled.push_back(errorText(failure)); });
    make();
    std::optional<std::size_t> callsWhenFailed;
    // Records how many window calls had happened when the error was first set.
    Subscription watching = service->startError().subscribe([&](const std::optional<std::string>& error) {
      if (error) callsWhenFailed = window.calls.size();
    });
    init();
    setUnhandledFailureHandler({});

    EXPECT_EQ(service->startError().value(), c.error);
    EXPECT_EQ(window.calls, c.calls);
    // 0 means the error was set before the window showed. The version case fails after the show,
    // so it is skipped.
    if (c.fault != Fault::VersionAfterTheShowRule) EXPECT_EQ(callsWhenFailed, 0u);
    EXPECT_EQ(static_cast<int>(unhandled.size()), c.unhandled);
    // Ends the watch before the service is stopped and reset.
    watching = Subscription();
    service->recorder()->stop();
    loop.runReady();
    service.reset();
  }
}

TEST_F(RecorderServiceTest, UnreadableAutostartOrCommandLineNeverFailTheStart) {
  chooseFolder();
  account(Account::Active);
  ports.autostart->failure = "no autostart folder";
  commandLine.failure = "unknown argument --x";
  make();
  init();

  EXPECT_EQ(service->startError().value(), std::nullopt);
  // Autostart that cannot be read shows as unknown rather than failing the start.
  EXPECT_EQ(service->autostart().value(), std::nullopt);
  EXPECT_EQ(window.calls, kShown) << "a command line that cannot be read counts as not minimized";
}

TEST_F(RecorderServiceTest, TurningAutostartShowsWhatIsReadAfterwardsAndPassesTheFailureOn) {
  make();
  init();
  ASSERT_EQ(service->autostart().value(), true);

  // Disables autostart, then shows the value read back afterwards.
  runTask(loop, service->setAutostart(false));
  EXPECT_EQ(service->autostart().value(), false);
  EXPECT_EQ(ports.autostart->disables, 1);

  ports.autostart->failure = "no autostart folder";
  // The enable failure reaches the caller.
  EXPECT_EQ(testing::failureOf([&] { runTask(loop, service->setAutostart(true)); }), "no autostart folder");
  EXPECT_EQ(ports.autostart->enables, 2) << "the first start's and this one";
  // The read afterwards also fails, so the value shows as unknown.
  EXPECT_EQ(service->autostart().value(), std::nullopt) << "the read afterwards failed too";
}

TEST_F(RecorderServiceTest, TheTooltipFollowsTheUploadStatusAloneWithTheAccountOfThatMoment) {
  account(Account::Active);
  commandLine.minimized = true;
  make();
  init();
  ASSERT_EQ(trayHost.icons.size(), 1u);
  loop.runReady();
  const std::vector<std::string>& tooltips = trayHost.icons[0].tooltips;
  // One tooltip after start, with the account signed in.
  EXPECT_EQ(tooltips, std::vector<std::string>{"Quillmark: 0 uploaded"});

  runTask(loop, service->signOut());
  loop.runReady();
  // Signing out alone does not rewrite the tooltip.
  EXPECT_EQ(tooltips.size(), 1u) << "a change of the account alone leaves the tooltip";

  Recorder& core = *service->recorder();
  // Setting the same status again is enough to rewrite the tooltip with the account as it is now.
  core.uploads().status().set(core.uploads().status().value());
  loop.runReady();
  EXPECT_EQ(tooltips.back(), "Quillmark: not signed in");

  // A tray that cannot take the tooltip is not reported.
  std::vector<std::string> unhandled;
  setUnhandledFailureHandler([&](std::exception_ptr failure) { unhandled.push_back(errorText(failure)); });
  // The tray now fails to take tooltips, and that failure must not reach the unhandled handler.
  trayHost.tooltipFails = true;
  core.uploads().status().set(core.uploads().status().value());
  loop.runReady();
  EXPECT_TRUE(unhandled.empty()) << unhandled.front();
  setUnhandledFailureHandler({});
}

TEST_F(RecorderServiceTest, TheTraysCheckAndThePagesEventsReachTheCore) {
  account(Account::Active);
  make();
  init();
  ASSERT_EQ(appChecks(), 1);
  int meChecks = askedFor("GET " + std::string(kMeUrl));

  meAnswers(kTesterOn);
  // The tray's "check" item checks the account first and then the app.
  trayHost.icons.at(0).onMenu("check");
  loop.runReady();
  EXPECT_EQ(askedFor("GET " + std::string(kMeUrl)), meChecks + 1) << "Check now asks the account first";
  EXPECT_EQ(appChecks(), 2);

  // Coming online and becoming visible each trigger one more app check.
  page.online();
  loop.runReady();
  EXPECT_EQ(appChecks(), 3);
  page.visible();
  loop.runReady();
  EXPECT_EQ(appChecks(), 4);
}

TEST_F(RecorderServiceTest, APickedFolderIsDetectedAndACancelledDialogChangesNothing) {
  make();
  init();
  loop.runReady();
  ASSERT_TRUE(service->detection().value());
  std::string folder = "/games/wow/_classic_era_";
  ports.fs->addFolder(folder + "/Interface/AddOns");

  // The first dialog is cancelled and the second picks `folder`.
  folders.answers = {std::nullopt, folder};
  std::optional<DetectionResult> before = service->detection().value();
  runTask(loop, service->pickFolder());
  EXPECT_EQ(service->detection().value(), before);

  runTask(loop, service->pickFolder());
  ASSERT_TRUE(service->detection().value());
  ASSERT_EQ(service->detection().value()->candidates.size(), 1u);
  EXPECT_EQ(service->detection().value()->candidates[0].path, folder);
  // Both dialogs used the service's title.
  EXPECT_EQ(folders.titles, std::vector<std::string>(2, RecorderService::kFolderDialogTitle));

  // A detection that fails reaches the caller and still ends `detecting`.
  folders.answers = {folder};
  // Makes the existence check inside the picked folder fail, so detection throws.
  ports.fs->fail(testing::FsOp::Exists, folder + "/.flavor.info", "the disk is gone");
  EXPECT_THAT(testing::failureOf([&] { runTask(loop, service->pickFolder()); }),
              ::testing::HasSubstr("the disk is gone"));
  EXPECT_FALSE(service->detecting().value());
}

TEST_F(RecorderServiceTest, UsingTheChosenFoldersEndsTheSetUp) {
  make();
  init();
  // Starts changing the folder, which begins a detection.
  service->changeFolder();
  EXPECT_TRUE(service->changingFolder().value());
  loop.runReady();
  ASSERT_TRUE(service->detection().value());

  ports.fs->addFile(testing::kAddonToc, "## Version: 1.2\n");
  ports.fs->addFolder(std::string(testing::kGame) + "/WTF/Account");
  latestIs("1.2");
  // Using the game candidate stores it, clears the detection and ends the change.
  runTask(loop, service->useFolders({gameCandidate()}));

  EXPECT_EQ(service->folder().value()->path, testing::kGame);
  EXPECT_EQ(ports.store->values["client"]["path"], testing::kGame);
  EXPECT_EQ(service->detection().value(), std::nullopt);
  EXPECT_FALSE(service->changingFolder().value());
}

TEST(RecorderServiceOutsideTheHost, ThePageSaysItBelongsToTheApp) {
  testing::VirtualLoop loop;
  for (bool preview : {false, true}) {
    // No host is given, so the service runs outside the app whether or not preview is on.
    RecorderService service({"https://svc.example/", "https://discord.example/x", preview}, std::nullopt);
    EXPECT_FALSE(service.inHost());
    runTask(loop, service.init());
    EXPECT_EQ(service.startError().value(), RecorderService::kOutsideHostMessage)
        << "no example to show, preview " << preview;
    EXPECT_FALSE(service.ready().value());
    // Outside the host, checkNow completes without doing anything that fails, and setTester
    // returns false.
    runTask(loop, service.checkNow());
    EXPECT_FALSE(runTask(loop, service.setTester(false)));
  }
}

}  // namespace
}  // namespace quillmark
