// The operations the root service calls on a started core, and what the app
// event stream's events make of it.
#include "tests/ui/core/recorder_fixture.hpp"

namespace quillmark {
namespace {

using testing::kMeUrl;
using testing::kTesterOn;

// Adds a started, signed-in core with the app stream live, and a helper that feeds that stream
// events.
class RecorderOperationsTest : public testing::RecorderTest {
 protected:
  // Started, signed in, with the app stream live on `body`.
  void startActive(const AccountUser& user = kTesterOn) {
    // Must be replaced before build(), because build copies `vault` into the deps.
    vault = std::make_shared<testing::FakeTokenVault>(std::string("tok"));
    meAnswers(user);
    // Taken before start, so the stream the core opens reads this body.
    body = appStream.live();
    build();
    start();
    // ASSERT ends the test at once if start did not reach an active account and a live stream.
    ASSERT_EQ(accountState(), AccountStatus::active);
    ASSERT_EQ(streamState(), EventStreamState::live);
  }
  void event(const std::string& name, const std::string& data) {
    // Each event is an "event:" line and a "data:" line ended by a blank line. runReady lets the
    // core handle it.
    body->push("event: " + name + "\ndata: " + data + "\n\n");
    loop.runReady();
  }

  std::shared_ptr<testing::StreamedBody> body;
};

TEST_F(RecorderOperationsTest, SetTesterAdoptsTheAnswerOrTellsWhyItFailed) {
  struct Case {
    std::string name;
    bool initial;
    std::function<void(testing::ScriptedFetch&)> answer;
    bool result;
    bool tester;
    std::optional<std::string> error;
    AccountStatus account;
  };
  // Each case gives the stored Tester value, the service's scripted answer to the PUT, what
  // setTester returns, and the Tester value, error text and account state afterwards.
  const Case cases[] = {
      {"the answer decides", false,
       [](auto& f) { f.answer("PUT", testing::kTesterUrl, 200, R"({"tester":false})"); }, true, false,
       std::nullopt, AccountStatus::active},
      {"offline", false,
       [](auto& f) { f.failWith("PUT", testing::kTesterUrl, "Could not connect to server"); }, false, false,
       "svc.example could not be reached; try again in a moment.", AccountStatus::unreachable},
      {"refused by the service", true,
       [](auto& f) { f.answer("PUT", testing::kTesterUrl, 500, R"({"error":"Tester is stuck"})"); }, false,
       true, "Tester is stuck", AccountStatus::unreachable},
      {"signed out: the account takes over", true,
       [](auto& f) { f.answer("PUT", testing::kTesterUrl, 401, R"({"error":"Unauthorized"})"); }, false,
       true, std::nullopt, AccountStatus::signedOut},
      {"an answer without the setting", true,
       [](auto& f) { f.answer("PUT", testing::kTesterUrl, 200, R"({"ok":true})"); }, false, true,
       "The service answered without the Tester setting.", AccountStatus::active},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset on every pass, because the store survives from one case to the next.
    ports.store->values["tester"] = c.initial;
    // The signed-in user carries no Tester value of its own.
    startActive(AccountUser{"7", "Nim", "discord", std::nullopt});
    // A stale error, so each case shows whether it is cleared (nullopt) or replaced.
    core->testerError().set("an earlier failure");
    c.answer(fetch());

    // Asks for the opposite of the stored value. In "the answer decides" it asks for true, but the
    // service answers false, so the call succeeds and Tester ends false.
    EXPECT_EQ(runTask(loop, core->setTester(!c.initial)), c.result);
    EXPECT_EQ(core->tester().value(), c.tester);
    EXPECT_EQ(core->testerError().value(), c.error);
    EXPECT_EQ(accountState(), c.account);

    // Stops, drains and drops the core so the next case starts a fresh one.
    core->stop();
    loop.runReady();
    core.reset();
  }
}

TEST_F(RecorderOperationsTest, AccountEventsCheckUnlessTheyTellWhatTheAccountIs) {
  startActive();
  event("account", R"({"status":"approved"})");
  // Still only the check made by start: "approved" matches the active account, so nothing is
  // asked.
  EXPECT_EQ(askedFor("GET " + std::string(kMeUrl)), 1);

  meAnswers(kTesterOn);
  event("account", R"({"status":"blocked"})");
  loop.runReady();
  // "blocked" differs from the active state, so the account is checked, giving 2.
  EXPECT_EQ(askedFor("GET " + std::string(kMeUrl)), 2);

  fetch().answer("GET", kMeUrl, 403, R"({"error":"Waiting for approval by the admin","account":"pending"})");
  event("account", R"({"status":"whatever"})");
  // An unknown status also triggers a check, whose 403 answer makes the account pending.
  ASSERT_EQ(accountState(), AccountStatus::pending);
  event("account", R"({"status":"pending"})");
  // Still 3: "pending" matches the state the account already has.
  EXPECT_EQ(askedFor("GET " + std::string(kMeUrl)), 3);
}

// One chunk of the stream may carry thousands of events. Those that come while
// a check runs are answered by one more check after it, not by one each.
TEST_F(RecorderOperationsTest, ABurstOfAccountEventsAsksForTheAccountAtMostTwice) {
  startActive();
  std::vector<Deferred<FetchAnswer>> answers(2);
  for (Deferred<FetchAnswer>& answer : answers) {
    // One handler per expected request, each returning its own pending answer. The copy held by
    // the handler resolves together with the one in `answers`.
    fetch().handle("GET", kMeUrl, [answer](const auto&) { return answer.task(); });
  }
  std::string burst;
  // 200 account events in one chunk.
  for (int i = 0; i < 200; ++i) burst += "event: account\ndata: {\"status\":\"blocked\"}\n\n";
  body->push(burst);
  loop.runReady();
  // One check from start plus one for the burst. The other events wait for that check to finish.
  EXPECT_EQ(askedFor("GET " + std::string(kMeUrl)), 1 + 1);

  answers[0].resolve(testing::answerOf(200, testing::userJson(kTesterOn).dump()));
  loop.runReady();
  // The events that arrived during the first check are covered by exactly one more check.
  EXPECT_EQ(askedFor("GET " + std::string(kMeUrl)), 1 + 2) << "the events during the check need one more";
  answers[1].resolve(testing::answerOf(200, testing::userJson(kTesterOn).dump()));
  loop.advance(60'000);
  // A minute later there are still no further checks.
  EXPECT_EQ(askedFor("GET " + std::string(kMeUrl)), 1 + 2);
  EXPECT_EQ(accountState(), AccountStatus::active);

  // A check that fails (a revoked token the vault cannot remove) goes to the
  // loop's handler and leaves the next event its own check.
  std::vector<std::string> unhandled;
  // Collects failures that nothing awaited.
  setUnhandledFailureHandler([&](std::exception_ptr failure) { unhandled.push_back(errorText(failure)); });
  // Makes the vault's write fail, so the sign-out that the 401 causes throws.
  vault->setFailure = "cannot write token.hold";
  fetch().answer("GET", kMeUrl, 401, R"({"error":"Unauthorized"})");
  event("account", R"({"status":"blocked"})");
  loop.runReady();
  EXPECT_EQ(unhandled, std::vector<std::string>{"cannot write token.hold"});
  setUnhandledFailureHandler({});
  meAnswers(kTesterOn);
  event("account", R"({"status":"blocked"})");
  // Counts: start, the burst's two, the failed check, and this one. The failure did not block
  // later checks.
  EXPECT_EQ(askedFor("GET " + std::string(kMeUrl)), 1 + 4);
}

TEST_F(RecorderOperationsTest, AReleaseEventNudgesItsCheckWithinTenSeconds) {
  startActive();
  ASSERT_EQ(appChecks(), 1);
  // Before the event there is one app check, made by start.
  event("release", R"({"kind":"app","version":"0.2.0"})");
  // Just under ten seconds later a second check has run.
  loop.advance(9'999);
  EXPECT_EQ(appChecks(), 2);
}

TEST_F(RecorderOperationsTest, TheAccountTurningActiveAgainWakesBothChecks) {
  startActive();
  ASSERT_EQ(appChecks(), 1);
  // The first check fails to connect and the second is answered active, so the event leaves the
  // account unreachable.
  fetch().failWith("GET", kMeUrl, "Could not connect to server");
  meAnswers(kTesterOn);
  event("account", R"({"status":"suspended"})");  // any other text: a check, then unreachable
  ASSERT_EQ(accountState(), AccountStatus::unreachable);
  // Becoming unreachable does not start an app check.
  EXPECT_EQ(appChecks(), 1);
  // This manual check gets the queued active answer. Turning active again triggers the app check.
  core->account().check().detach();
  loop.runReady();
  ASSERT_EQ(accountState(), AccountStatus::active);
  EXPECT_EQ(appChecks(), 2);
}

TEST_F(RecorderOperationsTest, AnUploadRefusedBecauseTesterIsOffTurnsTheSwitchOff) {
  chooseGame();
  latestIs("1.2");
  fetch().answer("GET", testing::cursorUrl("account"), 404, R"({"error":"none"})");
  // The service refuses the upload with 409 because Tester is off.
  fetch().answer("POST", testing::kUploadsUrl, 409, R"({"error":"Tester is off: recordings are not sent"})");
  startActive();
  // Waits up to a minute of virtual time for Tester to be turned off.
  ASSERT_TRUE(loop.runUntil([&] { return !core->tester().value(); }, 60'000));
  EXPECT_EQ(ports.store->values["tester"], false);
  // The refused file stays queued.
  EXPECT_EQ(core->uploads().status().value().queued, 1) << "the file waits for Tester";
}

TEST_F(RecorderOperationsTest, TheWorldMapChoiceWaitsForARunningCheckAndThenChecksAgain) {
  chooseGame();
  ports.fs->erase(testing::kAccountFile);
  Deferred<FetchAnswer> first;
  // The addon check started by start hangs on `first`.
  fetch().handle("GET", testing::kLatestUrl, [&first](const auto&) { return first.task(); });
  build();
  start();
  // Confirms the addon check is still running when the choice is made.
  ASSERT_EQ(core->updater().status().value().state, "checking");

  // The choice is shown and stored at once, but its check only joins the running one, so there is
  // still a single request.
  Task<void> choosing = core->setWorldPaths(true);
  loop.runReady();
  EXPECT_TRUE(core->worldPaths().value());
  EXPECT_EQ(ports.store->values["worldPaths"], true);
  EXPECT_EQ(askedFor("GET " + testing::kLatestUrl), 1) << "the first call joins the running check";

  // Queues the answer for the follow-up request before the first request ends.
  fetch().answer("GET", testing::kLatestUrl, 404, R"({"error":"No release"})");
  first.resolve(testing::answerOf(404, R"({"error":"No release"})"));
  runTask(loop, choosing);
  // After the first check ends, one more runs because the choice changed during it.
  EXPECT_EQ(askedFor("GET " + testing::kLatestUrl), 2);
}

TEST_F(RecorderOperationsTest, TheInstallHoldComesFromTheQueueTheAddonTheSignInAndTheWindow) {
  enum class Setup { Nothing, Settling, AddonChecking, Folder };
  struct Case {
    std::string name;
    Setup setup;
    bool windowPort;
    bool visible;
    bool windowFails;
    std::optional<InstallHold> hold;
  };
  // Trace of the hold rule by case. With no folder, a visible window or one that fails to report
  // gives Window, and a hidden window or no window port gives none. With a folder and a visible
  // window, a settling file gives Upload, a running addon check gives Addon, and neither gives
  // none.
  const Case cases[] = {
      {"hidden window, nothing held", Setup::Nothing, true, false, false, std::nullopt},
      {"no window port", Setup::Nothing, false, false, false, std::nullopt},
      {"the set-up shows", Setup::Nothing, true, true, false, InstallHold::Window},
      {"a window that cannot tell", Setup::Nothing, true, false, true, InstallHold::Window},
      {"a visible window with a folder", Setup::Folder, true, true, false, std::nullopt},
      {"a file settling", Setup::Settling, true, true, false, InstallHold::Upload},
      {"the addon being checked", Setup::AddonChecking, true, true, false, InstallHold::Addon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ports.window->visible = c.visible;
    ports.window->failure = c.windowFails ? std::optional<std::string>("no window") : std::nullopt;
    RecorderDeps deps = ports.deps(testing::kServiceRoot);
    deps.tokens = vault;
    // Leaves the core without any window port.
    if (!c.windowPort) deps.window = nullptr;
    core = std::make_unique<Recorder>(std::move(deps));
    Deferred<FetchAnswer> hanging;
    if (c.setup != Setup::Nothing) {
      // Every setup other than Nothing has a folder set directly on the core.
      core->folder().set(FolderRecord{testing::kGame, "_forever_", "1.15.2", Game::Forever});
    }
    // Makes the account file settle, so the upload queue holds.
    if (c.setup == Setup::Settling) core->uploads().fileChanged(testing::kAccountFile);
    if (c.setup == Setup::AddonChecking) {
      fetch().handle("GET", testing::kLatestUrl, [&hanging](const auto&) { return hanging.task(); });
      // Starts an addon check that hangs on `hanging`.
      core->updater().check().detach();
      loop.runReady();
    }

    EXPECT_EQ(runTask(loop, core->appInstallHold()), c.hold);

    core->stop();
    // Resolves the hanging request after the stop so nothing is left waiting before the core is
    // destroyed.
    hanging.resolve(testing::answerOf(404));
    loop.runReady();
    core.reset();
  }
}

// A core is stopped while the service has yet to answer an upload, and a new
// core starts on the same files, store and service, as after a reload. The
// character file, changed once meanwhile, is sent once, by the new core; the
// old one sends nothing after the file in hand and leaves the new one's record
// in the store.
TEST_F(RecorderOperationsTest, AFileChangedOnceIsSentOnceWhenANewCoreFollowsAStoppedOne) {
  chooseGame();
  latestIs("1.2");
  fetch().answer("GET", testing::cursorUrl("account"), 404, R"({"error":"none"})");
  Deferred<FetchAnswer> firstAnswer;
  // The first upload's answer stays pending until the test resolves it.
  fetch().handle("POST", testing::kUploadsUrl, [firstAnswer](const auto&) { return firstAnswer.task(); });
  startActive();
  // Waits until the account file's upload has been posted.
  ASSERT_TRUE(loop.runUntil([&] { return askedFor("POST " + testing::kUploadsUrl) == 1; }, 60'000));
  // The character file changes with the current time.
  ports.fs->addFile(testing::kCharacterFile, testing::playedData(), loop.nowMs());
  // Two queued: the account file still in flight and the character file.
  ASSERT_TRUE(loop.runUntil([&] { return core->uploads().status().value().queued == 2; }, 60'000));
  // Stops with the first upload's answer still outstanding.
  core->stop();

  // The next core's service script: an account check, a hanging stream, the addon check, and both
  // files accepted whole.
  meAnswers(kTesterOn);
  appStream.hanging();
  latestIs("1.2");
  acceptsWhole();
  fetch().answer("GET", testing::cursorUrl("character", "Nim"), 404, R"({"error":"none"})");
  fetch().answer("POST", testing::kUploadsUrl, 200, R"({"id":"u2","duplicate":false})");
  RecorderDeps deps = ports.deps(testing::kServiceRoot);
  deps.tokens = vault;
  deps.appUpdates = updates;
  // Uses the same ports, so it shares the store, the files and the scripted service with the
  // stopped core.
  Recorder next(std::move(deps));
  runTask(loop, next.start());
  // The new core sends both files.
  ASSERT_TRUE(loop.runUntil([&] { return next.uploads().status().value().count == 2; }, 60'000));
  // The old core's answer arrives only after the new core has finished. The ten-minute advance
  // gives any late work time to show.
  firstAnswer.resolve(testing::answerOf(200, testing::kAccepted));
  loop.advance(600'000);

  int characterUploads = 0;
  for (const auto& request : fetch().requests()) {
    if (request.url != testing::kUploadsUrl) continue;
    const auto& form = std::get<MultipartForm>(request.request.body);
    characterUploads += testing::fieldOf(form, "kind") == "character" ? 1 : 0;
  }
  // Only the new core sent the character file.
  EXPECT_EQ(characterUploads, 1);
  // The file in hand at the stop went again with the new core: the old one
  // recorded nothing of its answer.
  EXPECT_EQ(askedFor("POST " + testing::kUploadsUrl), 3);
  // The new core's record stands: both files counted and none queued. The stopped core did not
  // overwrite it.
  const nlohmann::json& stored = ports.store->values["uploads"];
  EXPECT_EQ(stored["count"], 2);
  EXPECT_TRUE(stored["queue"].empty());
  next.stop();
  loop.runReady();
}

TEST_F(RecorderOperationsTest, StopEndsTheWatchEveryTimerAndTheStreamForGood) {
  chooseGame();
  latestIs("1.2");
  acceptsWhole();
  startActive();
  // Waits until the one upload has finished, so the watch is set up.
  ASSERT_TRUE(loop.runUntil([&] { return core->uploads().status().value().count == 1; }, 60'000));
  ASSERT_EQ(ports.fs->activeWatches(), 1u);
  // Records game probes and file calls, so later activity can be compared against them.
  int probes = ports.game->asked;
  core->stop();
  loop.runReady();
  std::size_t fileCalls = ports.fs->calls().size();
  EXPECT_FALSE(core->started());
  EXPECT_EQ(streamState(), EventStreamState::off);
  EXPECT_EQ(ports.fs->activeWatches(), 0u);

  // A check still on its way finds nothing left to start.
  meAnswers(kTesterOn);
  // A check detached after the stop. An hour of virtual time must start nothing again.
  core->account().check().detach();
  loop.advance(3'600'000);
  EXPECT_EQ(streamState(), EventStreamState::off);
  EXPECT_EQ(ports.game->asked, probes);
  EXPECT_EQ(ports.fs->calls().size(), fileCalls) << "no rescan";
  EXPECT_EQ(appChecks(), 1);
  // No timers are left at all.
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

}  // namespace
}  // namespace quillmark
