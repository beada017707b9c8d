#include "ui/savedvars/saved_data_watch.hpp"

#include "tests/support/failure_of.hpp"
#include "tests/support/fake_file_system.hpp"
#include "tests/support/fake_ports.hpp"
#include "tests/support/frames_checked_test.hpp"
#include "tests/support/memory_settings_store.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/async/error_text.hpp"
#include "ui/text/iso_time.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

namespace quillmark {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::FakeFileSystem;
using testing::FakeGameProbe;
using testing::FsOp;
using testing::MemorySettingsStore;
using testing::VirtualLoop;
using testing::runTask;

const std::string kGame = "/wow/_forever_";
const std::string kAccount = kGame + "/WTF/Account";
const std::string kAccountFile = kAccount + "/A1/SavedVariables/Quillmark.lua";
const std::string kCharacterFile = kAccount + "/A1/Realm/Hero/SavedVariables/Quillmark.lua";
const std::string kLegacyFile = kAccount + "/A1/SavedVariables/Fernwright.lua";
constexpr std::int64_t kClock = 1'767'300'000'000;

class SavedDataWatchTest : public testing::FramesCheckedTest {
 protected:
  SavedDataWatchTest() {
    setUnhandledFailureHandler([this](std::exception_ptr failure) { unhandled.push_back(errorText(failure)); });
  }

  std::vector<std::string> calls(FsOp op) const {
    std::vector<std::string> paths;
    for (const auto& call : fs.calls()) {
      if (call.op == op) paths.push_back(call.path);
    }
    return paths;
  }
  // What reached the queue since the last look.
  std::vector<std::string> takeChanged() { return std::exchange(changed, {}); }
  std::vector<std::string> takeEnqueued() { return std::exchange(enqueued, {}); }

  std::vector<std::string> unhandled;
  VirtualLoop loop;
  FakeFileSystem fs;
  MemorySettingsStore store;
  FakeGameProbe probe;
  std::optional<std::string> folder = kGame;
  bool records = true;
  std::optional<std::string> addon = "1.4.0";
  int addonAsked = 0;
  std::vector<std::string> changed;
  std::vector<std::string> enqueued;
  // When set, each enqueue waits for the test to finish it.
  bool holdEnqueues = false;
  std::deque<Deferred<void>> heldEnqueues;
  SavedDataWatch watch{fs, store, probe,
                       SavedDataContext{
                           [this] { return folder; },
                           [this] { return records; },
                           [this] {
                             ++addonAsked;
                             return readyTask(addon);
                           },
                           [this](std::string path) { changed.push_back(std::move(path)); },
                           [this](std::string path) {
                             enqueued.push_back(path);
                             if (!holdEnqueues) return readyTask();
                             heldEnqueues.emplace_back();
                             return heldEnqueues.back().task();
                           }},
                       [] { return kClock; }};
};

// Watching --------------------------------------------------------------------

TEST_F(SavedDataWatchTest, TheWatchReportsEveryPathBelowTheAccountFolder) {
  fs.addFolder(kAccount);
  runTask(loop, watch.watch());
  EXPECT_TRUE(watch.watching().value());
  EXPECT_THAT(calls(FsOp::Watch), ElementsAre(kAccount));

  fs.addFile(kAccountFile, "QuillmarkDB = {}");
  fs.addFile(kAccount + "/A1/macros-cache.txt", "x");
  fs.addFile(kGame + "/WTF/Config.wtf", "outside the watched folder");
  loop.advance(500);
  // The queue sorts out what is saved data; the watch passes on all it covers.
  EXPECT_THAT(takeChanged(), ::testing::UnorderedElementsAre(kAccountFile, kAccount + "/A1/macros-cache.txt"));

  // A new watch() ends the one before.
  runTask(loop, watch.watch());
  EXPECT_EQ(fs.activeWatches(), 1u);
  fs.addFile(kCharacterFile, "QuillmarkDB = {}");
  loop.advance(500);
  EXPECT_THAT(takeChanged(), ElementsAre(kCharacterFile));
}

TEST_F(SavedDataWatchTest, NothingIsWatchedWithoutARecordedFolderWithAnAccountFolder) {
  struct Case {
    const char* name;
    bool hasFolder;
    bool records;
    bool accountFolder;
  };
  const Case cases[] = {
      {"no primary folder", false, true, true},
      {"a primary folder of another game", true, false, true},
      {"no WTF/Account folder", true, true, false},
  };
  for (const Case& c : cases) {
    FakeFileSystem local;
    if (c.accountFolder) local.addFolder(kAccount);
    SavedDataWatch other(local, store, probe,
                         {[&] { return c.hasFolder ? folder : std::optional<std::string>(); }, [&] { return c.records; },
                          [] { return readyTask(std::optional<std::string>()); }, [](std::string) {},
                          [](std::string) { return readyTask(); }});
    runTask(loop, other.watch());
    EXPECT_FALSE(other.watching().value()) << c.name;
    EXPECT_EQ(local.activeWatches(), 0u) << c.name;
  }
}

TEST_F(SavedDataWatchTest, AWatchThatFailedToStartIsTriedAgainByTheNextRescan) {
  fs.addFile(kAccountFile, "QuillmarkDB = {}", kClock);
  runTask(loop, watch.rescan(false));  // the first look
  fs.fail(FsOp::Watch, kAccount, "cannot watch " + kAccount + ": No space left on device");
  runTask(loop, watch.watch());  // the failure is dropped
  EXPECT_FALSE(watch.watching().value());
  takeChanged();

  // A change nobody watched ...
  fs.addFile(kAccountFile, "QuillmarkDB = { more = true }", kClock + 60'000);
  loop.advance(500);
  EXPECT_THAT(takeChanged(), IsEmpty());

  // ... is found by the 10-minute rescan, which starts the watch again.
  fs.clearFailures();
  watch.startRescanTimer();
  loop.advance(kRescanPeriodMs);
  EXPECT_THAT(takeChanged(), ElementsAre(kAccountFile));
  EXPECT_TRUE(watch.watching().value());
  EXPECT_THAT(unhandled, IsEmpty());
}

TEST_F(SavedDataWatchTest, AFailedExistenceTestFailsTheWatchAndTheRescan) {
  const std::string message = "cannot read the status of " + kAccount + ": Permission denied";
  fs.fail(FsOp::Exists, kAccount, message);
  EXPECT_EQ(testing::failureOf([&] { runTask(loop, watch.watch()); }), message);
  EXPECT_EQ(testing::failureOf([&] { runTask(loop, watch.rescan(true)); }), message);
  EXPECT_THAT(takeEnqueued(), IsEmpty());

  // A rescan nobody awaits (the timer's) drops its failure to the console.
  watch.startRescanTimer();
  loop.advance(kRescanPeriodMs);
  EXPECT_THAT(unhandled, ElementsAre(message));
}

TEST_F(SavedDataWatchTest, OverlappingWatchCallsLeaveOnlyTheLatestOnesWatch) {
  fs.addFolder(kAccount);
  // Both start before either has its watch: the earlier one's is ended as it arrives.
  Task<void> first = watch.watch();
  Task<void> second = watch.watch();
  runTask(loop, first);
  runTask(loop, second);
  EXPECT_EQ(fs.activeWatches(), 1u);
  EXPECT_TRUE(watch.watching().value());
  fs.addFile(kAccountFile, "QuillmarkDB = {}");
  loop.advance(500);
  EXPECT_THAT(takeChanged(), ElementsAre(kAccountFile));  // once, not once per watch

  // The latest call finds nothing to watch: no watch stands at all.
  Task<void> third = watch.watch();
  records = false;
  Task<void> fourth = watch.watch();
  runTask(loop, third);
  runTask(loop, fourth);
  EXPECT_EQ(fs.activeWatches(), 0u);
  EXPECT_FALSE(watch.watching().value());

  // Disposing while a watch starts leaves none either.
  records = true;
  Task<void> fifth = watch.watch();
  watch.dispose();
  runTask(loop, fifth);
  EXPECT_EQ(fs.activeWatches(), 0u);
  EXPECT_FALSE(watch.watching().value());
}

TEST_F(SavedDataWatchTest, AnAccountFolderDeletedAndMadeAgainIsWatchedAgain) {
  fs.addFile(kAccountFile, "QuillmarkDB = {}", kClock);
  watch.startRescanTimer();
  runTask(loop, watch.rescan(true));
  ASSERT_TRUE(watch.watching().value());

  // The game is reinstalled: its folder goes, and the watch names the
  // watched folder itself, as the host's watch does for a folder that went.
  fs.erase(kGame);
  fs.report({kAccount});
  loop.runReady();
  EXPECT_FALSE(watch.watching().value());
  EXPECT_EQ(fs.activeWatches(), 0u);

  // The new install writes its saved data; the next rescan finds it and
  // watches the new folder.
  fs.addFile(kAccountFile, "QuillmarkDB = { fresh = true }", kClock + 1'000);
  takeChanged();
  loop.advance(kRescanPeriodMs);
  EXPECT_THAT(takeChanged(), ElementsAre(kAccountFile));
  EXPECT_TRUE(watch.watching().value());
  fs.addFile(kCharacterFile, "QuillmarkDB = {}");
  loop.advance(500);
  EXPECT_THAT(takeChanged(), ElementsAre(kCharacterFile));

  // A folder replaced at once (moved away, another moved in) is watched at once.
  fs.report({kAccount + "/"});
  loop.runReady();
  EXPECT_TRUE(watch.watching().value());
  EXPECT_EQ(fs.activeWatches(), 1u);
}

// Rescanning ------------------------------------------------------------------

TEST_F(SavedDataWatchTest, AnUnforcedRescanReportsWhatChangedByItsSizeAndTime) {
  fs.addFile(kAccountFile, "QuillmarkDB = {}", kClock);
  fs.addFile(kCharacterFile, "QuillmarkDB = {}", kClock);
  runTask(loop, watch.rescan(false));
  EXPECT_THAT(takeChanged(), ElementsAre(kAccountFile, kCharacterFile));  // first look: all new

  runTask(loop, watch.rescan(false));
  EXPECT_THAT(takeChanged(), IsEmpty());

  // Same size and time is no change, whatever the bytes; another size or time is.
  fs.addFile(kAccountFile, "QuillmarkDB = ()", kClock);
  fs.addFile(kCharacterFile, "QuillmarkDB = {}", kClock + 1);
  loop.advance(500);  // the watch's reports
  takeChanged();
  runTask(loop, watch.rescan(false));
  EXPECT_THAT(takeChanged(), ElementsAre(kCharacterFile));

  // A file whose status cannot be read is passed over and keeps its last signature.
  fs.addFile(kAccountFile, "QuillmarkDB = {12}", kClock + 2);
  fs.fail(FsOp::Stat, kAccountFile, "cannot read the status of " + kAccountFile + ": Input/output error");
  loop.advance(500);
  takeChanged();
  runTask(loop, watch.rescan(false));
  EXPECT_THAT(takeChanged(), IsEmpty());
  fs.clearFailures();
  runTask(loop, watch.rescan(false));
  EXPECT_THAT(takeChanged(), ElementsAre(kAccountFile));

  // A forced rescan queues every file, changed or not, and reports none.
  runTask(loop, watch.rescan(true));
  EXPECT_THAT(takeEnqueued(), ElementsAre(kAccountFile, kCharacterFile));
  EXPECT_THAT(takeChanged(), IsEmpty());
}

TEST_F(SavedDataWatchTest, AForcedRescanQueuesOneFileAtATimeAndStopsAtAFailure) {
  fs.addFile(kAccountFile, "QuillmarkDB = {}");
  fs.addFile(kCharacterFile, "QuillmarkDB = {}");
  holdEnqueues = true;
  Task<void> rescan = watch.rescan(true);
  loop.runUntilIdle();
  EXPECT_THAT(enqueued, ElementsAre(kAccountFile));
  heldEnqueues.front().resolve();
  loop.runUntilIdle();
  EXPECT_THAT(enqueued, ElementsAre(kAccountFile, kCharacterFile));
  heldEnqueues.back().resolve();
  runTask(loop, rescan);

  takeEnqueued();
  heldEnqueues.clear();
  Task<void> failing = watch.rescan(true);
  loop.runUntilIdle();
  heldEnqueues.front().reject(std::make_exception_ptr(std::runtime_error("the settings store failed")));
  EXPECT_EQ(testing::failureOf([&] { runTask(loop, failing); }), "the settings store failed");
  EXPECT_THAT(enqueued, ElementsAre(kAccountFile));
}

TEST_F(SavedDataWatchTest, AFolderThatIsNotRecordedIsNeitherRescannedNorMigrated) {
  fs.addFile(kAccountFile, "QuillmarkDB = {}");
  fs.addFile(kLegacyFile, "FernwrightDB = {}");
  records = false;
  runTask(loop, watch.rescan(true));
  runTask(loop, watch.rescan(false));
  EXPECT_THAT(fs.calls(), IsEmpty());
  EXPECT_THAT(takeEnqueued(), IsEmpty());
  EXPECT_THAT(takeChanged(), IsEmpty());
  EXPECT_EQ(addonAsked, 0);

  folder.reset();
  records = true;
  runTask(loop, watch.rescan(true));
  EXPECT_THAT(fs.calls(), IsEmpty());
}

// The legacy copy -------------------------------------------------------------

TEST_F(SavedDataWatchTest, TheCopyRunsOnceForAFolderAndIsMarkedByItsPathKey) {
  const std::string folderWithCase = "/WoW/_Forever_/";
  folder = folderWithCase;
  fs.addFile("/WoW/_Forever_/WTF/Account/A1/SavedVariables/Fernwright.lua", "FernwrightDB = {}\n");
  store.values["savedVarsMigrated"] = {{"c:/games/other", "2025-01-01T00:00:00.000Z"}};

  std::optional<MigrationOutcomes> outcomes = runTask(loop, watch.migrateSavedVarsOnce());
  ASSERT_TRUE(outcomes);
  ASSERT_EQ(outcomes->size(), 1u);
  EXPECT_EQ(outcomes->front().outcome, "copied");
  EXPECT_EQ(store.values["savedVarsMigrated"],
            (nlohmann::json{{"c:/games/other", "2025-01-01T00:00:00.000Z"}, {"/wow/_forever_", isoTime(kClock)}}));

  // Marked: a legacy file that turns up later is left alone.
  fs.addFile("/WoW/_Forever_/WTF/Account/A2/SavedVariables/Fernwright.lua", "FernwrightDB = {}\n");
  EXPECT_EQ(runTask(loop, watch.migrateSavedVarsOnce()), std::nullopt);
  EXPECT_FALSE(fs.has("/WoW/_Forever_/WTF/Account/A2/SavedVariables/Quillmark.lua"));

  // A folder with nothing to copy is marked all the same.
  folder = "/wow/_classic_era_";
  outcomes = runTask(loop, watch.migrateSavedVarsOnce());
  ASSERT_TRUE(outcomes);
  EXPECT_THAT(*outcomes, IsEmpty());
  EXPECT_TRUE(store.values["savedVarsMigrated"].contains("/wow/_classic_era_"));
}

TEST_F(SavedDataWatchTest, NothingIsCopiedOrMarkedWhileAGuardHolds) {
  struct Case {
    const char* name;
    std::optional<std::string> folder;
    std::optional<std::string> addon;
    std::optional<bool> gameRunning;
    bool runs;
  };
  const Case cases[] = {
      {"no primary folder", std::nullopt, "1.4.0", false, false},
      {"no addon installed", kGame, std::nullopt, false, false},
      {"the game running", kGame, "1.4.0", true, false},
      {"the game's state unknown", kGame, "1.4.0", std::nullopt, true},
  };
  for (const Case& c : cases) {
    fs.erase(kGame);
    store.values = nlohmann::json::object();
    fs.addFile(kLegacyFile, "FernwrightDB = {}\n");
    folder = c.folder;
    addon = c.addon;
    probe.answer = c.gameRunning;
    std::optional<MigrationOutcomes> outcomes = runTask(loop, watch.migrateSavedVars());
    EXPECT_EQ(outcomes.has_value(), c.runs) << c.name;
    EXPECT_EQ(fs.has(kAccountFile), c.runs) << c.name;
    EXPECT_EQ(store.values.contains("savedVarsMigrated"), c.runs) << c.name;
  }
}

TEST_F(SavedDataWatchTest, AFailedCopyIsNotMarkedAndIsTriedAgain) {
  fs.addFile(kLegacyFile, "FernwrightDB = {}\n");
  const std::string refused = "forbidden path: " + kAccountFile;
  fs.fail(FsOp::WriteFile, kAccountFile, refused);
  EXPECT_EQ(testing::failureOf([&] { runTask(loop, watch.migrateSavedVars()); }), refused);
  EXPECT_EQ(runTask(loop, watch.migrateSavedVarsOnce()), std::nullopt);  // never fails
  EXPECT_FALSE(store.values.contains("savedVarsMigrated"));

  // The store failing after the copy leaves no mark either.
  fs.clearFailures();
  store.failWrites("cannot save the settings");
  EXPECT_EQ(runTask(loop, watch.migrateSavedVarsOnce()), std::nullopt);
  EXPECT_TRUE(fs.has(kAccountFile));
  EXPECT_FALSE(store.values.contains("savedVarsMigrated"));
}

TEST_F(SavedDataWatchTest, ConcurrentCopyRequestsShareOneRun) {
  fs.addFile(kLegacyFile, "FernwrightDB = {}\n");
  Task<std::optional<MigrationOutcomes>> first = watch.migrateSavedVarsOnce();
  Task<std::optional<MigrationOutcomes>> second = watch.migrateSavedVarsOnce();
  std::optional<MigrationOutcomes> firstOutcomes = runTask(loop, first);
  EXPECT_EQ(runTask(loop, second), firstOutcomes);
  ASSERT_TRUE(firstOutcomes);
  EXPECT_EQ(firstOutcomes->front().outcome, "copied");
  EXPECT_EQ(addonAsked, 1);
  EXPECT_EQ(calls(FsOp::WriteFile).size(), 1u);

  // Once it has ended, the next request runs again (and finds the mark).
  EXPECT_EQ(runTask(loop, watch.migrateSavedVarsOnce()), std::nullopt);
}

TEST_F(SavedDataWatchTest, ACopyIsReportedByTheRescanThatFollowsIt) {
  // The addon's statuses: only an installed, current addon tries the copy.
  fs.addFile(kLegacyFile, "FernwrightDB = {}\n");
  for (const char* state : {"unknown", "checking", "updating", "error", "waiting-for-game"}) {
    watch.addonReported(state);
    loop.runUntilIdle();
    EXPECT_FALSE(fs.has(kAccountFile)) << state;
  }
  watch.addonReported("developer");
  loop.runUntilIdle();
  EXPECT_THAT(takeChanged(), ElementsAre(kAccountFile));  // the new file, not the legacy one

  // A rescan after its own copy queues the new file in the legacy one's place.
  const std::string otherGame = "/wow/_forever_2_";
  folder = otherGame;
  fs.addFile(otherGame + "/WTF/Account/B/SavedVariables/Fernwright.lua", "FernwrightDB = {}\n");
  runTask(loop, watch.rescan(true));
  EXPECT_THAT(takeEnqueued(), ElementsAre(otherGame + "/WTF/Account/B/SavedVariables/Quillmark.lua"));

  // Nothing copied: no rescan.
  takeChanged();
  watch.addonReported("up-to-date");
  loop.runUntilIdle();
  EXPECT_THAT(takeChanged(), IsEmpty());
  EXPECT_THAT(unhandled, IsEmpty());
}

}  // namespace
}  // namespace quillmark
