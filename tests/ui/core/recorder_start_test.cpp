// The core's start, run whole on virtual time: which components run after it,
// what each asked of the ports, and what a failure half way leaves running.
#include "tests/ui/core/recorder_fixture.hpp"

namespace quillmark {
namespace {

using nlohmann::json;
using testing::kAccountFile;
using testing::kTesterOff;
using testing::kTesterOn;
using testing::kUploadsUrl;
using testing::playedData;

class RecorderStartTest : public testing::RecorderTest {
 protected:
  void signedIn() { vault = std::make_shared<testing::FakeTokenVault>(std::string("tok")); }

  std::string header(const std::string& name, std::size_t request) {
    for (const auto& [key, value] : ports.fetch->requests().at(request).request.headers) {
      if (key == name) return value;
    }
    return "";
  }
  std::size_t indexOf(const std::string& what) {
    std::vector<std::string> all = asked();
    return static_cast<std::size_t>(std::find(all.begin(), all.end(), what) - all.begin());
  }
};

TEST_F(RecorderStartTest, AFirstStartWithoutAFolderOrTokenRunsTheScheduleAndTouchesNoFile) {
  build();
  start();

  EXPECT_TRUE(core->started());
  EXPECT_EQ(accountState(), AccountStatus::signedOut);
  EXPECT_EQ(streamState(), EventStreamState::off);
  EXPECT_FALSE(core->folder().value());
  EXPECT_TRUE(core->folders().empty());
  EXPECT_TRUE(core->tester().value());
  EXPECT_FALSE(core->worldPaths().value());
  EXPECT_EQ(core->appVersion(), "0.1.10");
  EXPECT_TRUE(asked().empty()) << "no token, no folder: nothing to ask the service";
  EXPECT_EQ(appChecks(), 1);
  EXPECT_TRUE(ports.autostart->enabled);
  EXPECT_EQ(ports.store->values["autostartInitialised"], true);
  EXPECT_EQ(ports.game->asked, 1);
  EXPECT_FALSE(core->playing().value());

  // Ten minutes: every rescan finds no folder, the game test runs every 15 s.
  ports.game->answer = true;
  loop.advance(kRescanPeriodMs);
  EXPECT_TRUE(ports.fs->calls().empty());
  EXPECT_EQ(ports.game->asked, 1 + 40);
  EXPECT_TRUE(core->playing().value());
  EXPECT_TRUE(asked().empty());
}

TEST_F(RecorderStartTest, AStoredFolderAndTokenUploadEverySavedFileAndFollowTheWatch) {
  signedIn();
  chooseGame();
  ports.store->values["tester"] = false;  // the user turned it on meanwhile
  meAnswers(kTesterOn);
  appStream.hanging();
  acceptsWhole();
  latestIs("1.2");
  build();
  start();

  EXPECT_EQ(accountState(), AccountStatus::active);
  EXPECT_EQ(streamState(), EventStreamState::connecting);
  EXPECT_TRUE(core->tester().value());
  EXPECT_EQ(ports.store->values["tester"], true);
  EXPECT_EQ(core->installedAddon(), "1.2");
  EXPECT_EQ(ports.fs->activeWatches(), 1u);
  ASSERT_TRUE(loop.runUntil([&] { return core->uploads().status().value().count == 1; }, 60'000));
  EXPECT_EQ(core->updater().status().value().state, "up-to-date");

  // The upload carries what the core knows: its versions and the folder's build.
  std::size_t upload = indexOf("POST " + kUploadsUrl);
  ASSERT_LT(upload, asked().size());
  EXPECT_EQ(header("X-Quillmark-App", upload), "0.1.10");
  EXPECT_EQ(header("X-Quillmark-Addon", upload), "1.2");
  EXPECT_EQ(header("X-Quillmark-Platform", upload), "linux");
  auto form = std::get<MultipartForm>(ports.fetch->requests().at(upload).request.body);
  EXPECT_EQ(testing::fieldOf(form, "clientVersion"), "1.15.2");

  // A change the watch reports goes once it has settled.
  acceptsWhole();
  ports.fs->addFile(kAccountFile, playedData(", more = 1"), loop.nowMs());
  ASSERT_TRUE(loop.runUntil([&] { return core->uploads().status().value().count == 2; }, 60'000));
  EXPECT_EQ(askedFor("POST " + kUploadsUrl), 2);
}

TEST_F(RecorderStartTest, AClassicEraFolderKeepsItsAddonCurrentButIsNeitherWatchedNorRescanned) {
  chooseGame();
  ports.store->values["client"]["game"] = "classic";
  fetch().answer("GET", testing::kLatestUrl + "?game=classic", 200,
                 json{{"version", "1.2"}, {"url", "api/addon/files/q.zip?game=classic"}, {"size", 1},
                      {"sha256", std::string(64, '0')}}
                     .dump());
  build();
  start();
  loop.advance(kRescanPeriodMs);

  EXPECT_FALSE(core->records());
  EXPECT_EQ(core->updater().status().value().state, "up-to-date");
  EXPECT_FALSE(core->watching().value());
  // The one-time copy may read the saved data; nothing watches or looks at it.
  for (const testing::FsCall& call : ports.fs->calls()) {
    EXPECT_NE(call.op, testing::FsOp::Watch);
    EXPECT_NE(call.op, testing::FsOp::Stat) << call.path;
  }
}

TEST_F(RecorderStartTest, AnAccountTurningActiveWithTesterOffSendsNothingOfTheQueue) {
  signedIn();
  chooseGame();
  ports.store->values["uploads"] = {{"queue", json::array({{{"path", kAccountFile}, {"attempts", 0}, {"nextAt", 0}}})}};
  meAnswers(kTesterOff);
  appStream.hanging();
  latestIs("1.2");
  build();
  start();
  loop.advance(60'000);

  EXPECT_EQ(accountState(), AccountStatus::active);
  EXPECT_FALSE(core->tester().value());
  EXPECT_EQ(ports.store->values["tester"], false);
  EXPECT_EQ(askedFor("POST " + kUploadsUrl), 0);
  EXPECT_EQ(askedFor("GET " + testing::cursorUrl("account")), 0);
  EXPECT_EQ(core->uploads().status().value().queued, 1);

  // Turned on by the user, every file goes at once.
  fetch().answer("PUT", testing::kTesterUrl, 200, R"({"tester":true})");
  acceptsWhole();
  EXPECT_TRUE(runTask(loop, core->setTester(true)));
  ASSERT_TRUE(loop.runUntil([&] { return core->uploads().status().value().count == 1; }, 60'000));
  EXPECT_EQ(core->uploads().status().value().queued, 0);
}

TEST_F(RecorderStartTest, TheAppStreamGoingLiveWhileUnreachableMakesTheAccountCheckAtOnce) {
  signedIn();
  fetch().failWith("GET", testing::kMeUrl, "Could not connect to server");
  std::shared_ptr<testing::StreamedBody> body = appStream.live();
  meAnswers(kTesterOn);
  build();
  start();

  ASSERT_TRUE(loop.runUntil([&] { return accountState() == AccountStatus::active; }, 1'000));
  EXPECT_EQ(askedFor("GET " + std::string(testing::kMeUrl)), 2);
  EXPECT_EQ(streamState(), EventStreamState::live);
}

// The granted folders were lost (their file damaged and moved aside): the
// stored folder lies outside the grants now and every look into it is refused.
// The start goes on without it, names it for the set-up to choose again, and
// keeps the stored choice until the user has.
TEST_F(RecorderStartTest, AStoredFolderTheGrantsNoLongerReachIsOneToChooseAgain) {
  signedIn();
  chooseGame();
  ports.fs->failWhen([](const testing::FsCall& call) -> std::optional<std::string> {
    if (!call.path.starts_with(testing::kGame)) return std::nullopt;
    return "forbidden path: " + call.path;
  });
  meAnswers(kTesterOn);
  appStream.hanging();
  acceptsWhole();
  latestIs("1.2");
  build();
  start();

  EXPECT_TRUE(core->started());
  EXPECT_EQ(core->folderToChooseAgain().value(), (FolderRecord{testing::kGame, "_forever_", "1.15.2", Game::Forever}));
  EXPECT_EQ(core->folder().value(), std::nullopt);
  EXPECT_TRUE(core->folders().empty());
  EXPECT_EQ(ports.store->values["client"]["path"], testing::kGame);
  EXPECT_EQ(ports.fs->activeWatches(), 0u);
  EXPECT_EQ(appChecks(), 1) << "the schedule runs";
  EXPECT_EQ(accountState(), AccountStatus::active);

  // Chosen again in the folder dialog, which grants it anew.
  ports.fs->clearFailures();
  runTask(loop, core->useFolder(gameCandidate()));
  EXPECT_EQ(core->folderToChooseAgain().value(), std::nullopt);
  EXPECT_EQ(core->folder().value()->path, testing::kGame);
  EXPECT_EQ(ports.fs->activeWatches(), 1u);
  ASSERT_TRUE(loop.runUntil([&] { return core->uploads().status().value().count == 1; }, 60'000));
}

TEST_F(RecorderStartTest, AStartFailingHalfWayLeavesTheAccountAndStreamRunningButNoSchedule) {
  signedIn();
  chooseGame();
  ports.fs->erase(testing::kAddonToc);  // no migration attempt asks the game probe
  ports.fs->fail(testing::FsOp::Exists, std::string(testing::kGame) + "/WTF/Account", "disk gone");
  meAnswers(kTesterOn);
  appStream.hanging();
  build();

  Task<void> starting = core->start();
  EXPECT_THROW(
      {
        try {
          runTask(loop, starting);
        } catch (const std::exception& failure) {
          EXPECT_STREQ(failure.what(), "disk gone");
          throw;
        }
      },
      std::exception);

  EXPECT_FALSE(core->started());
  EXPECT_EQ(accountState(), AccountStatus::active);
  EXPECT_EQ(streamState(), EventStreamState::connecting);
  loop.advance(kRescanPeriodMs + 60'000);
  EXPECT_EQ(appChecks(), 0) << "the scheduler never started";
  EXPECT_EQ(askedFor("GET " + testing::kLatestUrl), 0);
  EXPECT_EQ(ports.game->asked, 0) << "neither game test ran";
}

// stop() may come while start() waits: at its first step, on the account's
// api/me, or on the last game test. The start then ends where it resumed and
// leaves nothing running: no listener on the account, no schedule, no timer.
enum class StopAt { FirstStep, AccountCheck, GameTest };
const char* const kStopNames[] = {"AtItsFirstStep", "OnTheAccountCheck", "OnTheLastGameTest"};
void PrintTo(StopAt at, std::ostream* out) { *out << kStopNames[static_cast<int>(at)]; }

class StartStoppedTest : public RecorderStartTest, public ::testing::WithParamInterface<StopAt> {};

TEST_P(StartStoppedTest, AStartThatResumesAfterStopGoesNoFurther) {
  const StopAt at = GetParam();
  signedIn();
  Deferred<FetchAnswer> me;
  fetch().handle("GET", testing::kMeUrl, [me](const auto&) { return me.task(); });
  ports.game->hold = at == StopAt::GameTest;
  build();
  Task<void> starting = core->start();
  if (at == StopAt::AccountCheck) {
    ASSERT_TRUE(loop.runUntil([&] { return askedFor("GET " + std::string(testing::kMeUrl)) == 1; }, 1'000));
  }
  if (at == StopAt::GameTest) {
    me.resolve(testing::answerOf(200, testing::userJson(kTesterOn).dump()));
    appStream.hanging();
    ASSERT_TRUE(loop.runUntil([&] { return ports.game->asked == 1; }, 1'000));
  }
  const int appChecksAtStop = appChecks();
  const int gameTestsAtStop = ports.game->asked;
  const std::size_t requestsAtStop = asked().size();
  core->stop();
  me.resolve(testing::answerOf(200, testing::userJson(kTesterOn).dump()));
  ports.game->release();
  runTask(loop, starting);

  EXPECT_FALSE(core->started());
  // An account listener left behind would start the stream again.
  core->account().state().set(AccountState::active(kTesterOn));
  loop.advance(3'600'000);
  EXPECT_EQ(streamState(), EventStreamState::off);
  EXPECT_EQ(asked().size(), requestsAtStop) << asked().back();
  EXPECT_EQ(appChecks(), appChecksAtStop);
  EXPECT_EQ(ports.game->asked, gameTestsAtStop);
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

std::string stopName(const ::testing::TestParamInfo<StopAt>& info) {
  return kStopNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Waits, StartStoppedTest,
                         ::testing::Values(StopAt::FirstStep, StopAt::AccountCheck, StopAt::GameTest), stopName);

}  // namespace
}  // namespace quillmark
