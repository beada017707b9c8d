/*
 * Checks FolderChoice, which keeps the primary game folder and the extra folders. These are stored
 * as JSON under the "client" and "extraFolders" settings keys and exposed as observable cells.
 * Choosing folders writes the store first, then sets the cells, then calls the context's start
 * callback. The class can also move the primary to the game's own Forever folder beside it. It
 * keeps the addon current in other games' folders through one updater per folder; each updater
 * asks the scripted service for the Classic release and may wait on the game probe.
 */
#include "ui/game/folder_choice.hpp"

#include "tests/support/failure_of.hpp"
#include "tests/support/fake_ports.hpp"
#include "tests/support/frames_checked_test.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/zip_builder.hpp"
#include "tests/ui/game/game_tree.hpp"
#include "ui/text/coding.hpp"
#include "ui/game/folder_record_json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quillmark {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using nlohmann::json;
using testing::FsOp;
using testing::runTask;

const std::string kServiceRoot = "https://svc.example/";
const std::string kRoot = "/games/World of Warcraft";
const std::string kForever = kRoot + "/_forever_";
const std::string kClassic = kRoot + "/_classic_era_";
// The release query every Classic updater sends; tests count it to see how many updaters checked.
const std::string kClassicLatest = kServiceRoot + "api/addon/latest?game=classic";

// Builds a candidate whose folder name is the last part of its path.
FolderCandidate candidate(const std::string& path, Verdict verdict, std::optional<std::string> flavor = {},
                          std::optional<std::string> build = {}) {
  FolderCandidate c;
  c.path = path;
  c.folderName = baseName(path);
  c.flavor = std::move(flavor);
  c.buildVersion = std::move(build);
  c.verdict = verdict;
  return c;
}

const FolderCandidate kForeverCandidate = candidate(kForever, Verdict::Yes, "wowf", "1.63.0.1200");
const FolderCandidate kClassicCandidate = candidate(kClassic, Verdict::No, "wow_classic_era", "1.15.7.61582");
// The records these candidates become when chosen, with the build taken from the candidate.
const FolderRecord kForeverRecord{kForever, "_forever_", "1.63.0.1200", Game::Forever};
const FolderRecord kClassicRecord{kClassic, "_classic_era_", "1.15.7.61582", Game::Classic};

class FolderChoiceTest : public testing::FramesCheckedTest {
 protected:
  // An install root with its build table; flavor folders are added by the tests.
  FolderChoiceTest() {
    fs.addFile(kRoot + "/.build.info", testing::buildInfo({{"wowf", "1.63.0.1200"},
                                                            {"wow_classic_era", "1.15.7.61582"},
                                                            {"wow_beta", "1.60.0.5"}}));
  }

  // Adds a Classic Era folder whose addon .toc carries the installed version in its Version line.
  void addClassicFolder(const std::string& installed = "2.0.0") {
    testing::addFlavorFolder(fs, kRoot, "_classic_era_", "wow_classic_era");
    fs.addFile(kClassic + "/Interface/AddOns/Quillmark/Quillmark.toc", "## Version: " + installed + "\n");
  }
  // Scripts an answer to the Classic release query. Tests call it once for each query they expect.
  void serveClassic(const std::string& version = "2.0.0") {
    script.answer("GET", kClassicLatest, 200,
                  json{{"version", version}, {"url", "api/addon/files/c.zip?game=classic"}}.dump());
  }
  // A Classic Era release newer than the installed addon, with its archive.
  void serveClassicUpdate(const std::string& version) {
    std::string zip = testing::buildZip({{"Quillmark/Quillmark.toc", "## Version: " + version + "\n"}});
    const std::string url = "api/addon/files/c.zip?game=classic";
    script.answer("GET", kClassicLatest, 200,
                  json{{"version", version}, {"url", url}, {"size", zip.size()}, {"sha256", sha256Hex(zip)}}
                      .dump());
    script.answer("GET", kServiceRoot + url, 200, zip);
  }
  // Writes the records as a previous run would have stored them, then loads. Without a primary,
  // any stored "client" is left as it is.
  void choose(std::optional<FolderRecord> primary, std::vector<FolderRecord> extras = {}) {
    if (primary) store.values["client"] = folderRecordJson(*primary);
    store.values["extraFolders"] = folderListJson(extras);
    runTask(loop, choice.load());
  }
  bool listed(const std::string& root) const {
    return std::any_of(fs.calls().begin(), fs.calls().end(), [&](const testing::FsCall& call) {
      return call.op == FsOp::ReadDir && call.path == root;
    });
  }
  std::vector<std::string> requested() const {
    std::vector<std::string> urls;
    for (const auto& request : script.requests()) urls.push_back(request.url);
    return urls;
  }

  testing::VirtualLoop loop;
  testing::FakeFileSystem fs;
  testing::MemorySettingsStore store;
  testing::ScriptedFetch script;
  ServiceApi api{kServiceRoot, script.fetch(), [] { return readyTask(std::optional<std::string>()); },
                 [] { return ClientInfo{}; }};
  testing::FakeGameProbe probe;
  // Snapshots taken inside the start callback show what the cells held when the core was started.
  int starts = 0;
  std::optional<FolderRecord> folderAtStart;
  std::vector<FolderRecord> extrasAtStart;
  int primaryChecks = 0;
  FolderChoice choice{fs,
                      store,
                      api,
                      probe,
                      [](std::exception_ptr) { return readyTask(false); },
                      FolderChoiceContext{[this] {
                                            ++starts;
                                            folderAtStart = choice.folder().value();
                                            extrasAtStart = choice.extraFolders().value();
                                            return readyTask();
                                          },
                                          [this] {
                                            ++primaryChecks;
                                            return readyTask();
                                          },
                                          [] { return false; }}};
};

// Choosing and reading the folders -------------------------------------------

TEST_F(FolderChoiceTest, TheFirstForeverFolderBecomesPrimaryAndIsStoredBeforeItStarts) {
  // Choosing no folders stores nothing and starts nothing.
  runTask(loop, choice.useFolders({}));
  EXPECT_FALSE(store.values.contains("client"));
  EXPECT_EQ(starts, 0);

  struct Case {
    const char* name;
    std::vector<FolderCandidate> chosen;
    FolderRecord primary;
    std::vector<FolderRecord> extras;
  };
  // A Forever folder becomes primary even when listed after a Classic one. A lone Classic folder
  // becomes primary itself. A folder of Unknown verdict is stored as Forever with no build.
  const Case cases[] = {
      {"Classic Era, then Forever", {kClassicCandidate, kForeverCandidate}, kForeverRecord, {kClassicRecord}},
      {"Classic Era alone", {kClassicCandidate}, kClassicRecord, {}},
      {"a folder of undetermined game",
       {candidate(kRoot + "/_beta_", Verdict::Unknown)},
       FolderRecord{kRoot + "/_beta_", "_beta_", std::nullopt, Game::Forever},
       {}},
  };
  // The list is set first: whoever hears the new primary sees its extra folders.
  std::vector<FolderRecord> extrasWhenPrimarySet;
  // The listener reads the extra folders at the moment the primary changes, which shows the list
  // is set before the primary.
  Subscription hearing = choice.folder().subscribe(
      [&](const std::optional<FolderRecord>&) { extrasWhenPrimarySet = choice.extraFolders().value(); });
  for (const Case& c : cases) {
    int startsBefore = starts;
    runTask(loop, choice.useFolders(c.chosen));
    EXPECT_EQ(extrasWhenPrimarySet, c.extras) << c.name;
    EXPECT_EQ(store.values["client"], folderRecordJson(c.primary)) << c.name;
    EXPECT_EQ(store.values["extraFolders"], folderListJson(c.extras)) << c.name;  // [] when empty
    EXPECT_EQ(choice.folder().value(), c.primary) << c.name;
    EXPECT_EQ(choice.extraFolders().value(), c.extras) << c.name;
    EXPECT_EQ(starts, startsBefore + 1) << c.name;
    EXPECT_EQ(folderAtStart, c.primary) << c.name;
    EXPECT_EQ(extrasAtStart, c.extras) << c.name;
  }
  // game() follows the primary's game.
  EXPECT_EQ(choice.game(), Game::Forever);

  runTask(loop, choice.useFolder(kClassicCandidate));
  EXPECT_EQ(choice.game(), Game::Classic);
  EXPECT_FALSE(choice.records());
  // folders() lists the primary followed by the extras, here the primary alone.
  EXPECT_EQ(choice.folders(), std::vector<FolderRecord>{kClassicRecord});
}

// The store's error reaches the caller unchanged. Because writing comes first, neither cell moves
// and start is never called.
TEST_F(FolderChoiceTest, AFailedStoreChangesNeitherCellAndStartsNothing) {
  store.failWrites("cannot save the settings");
  EXPECT_EQ(testing::failureOf([&] { runTask(loop, choice.useFolders({kClassicCandidate, kForeverCandidate})); }),
            "cannot save the settings");
  EXPECT_EQ(choice.folder().value(), std::nullopt);
  EXPECT_THAT(choice.extraFolders().value(), IsEmpty());
  EXPECT_EQ(starts, 0);
}

// Extra folders stored without a primary are ignored, and game() falls back to Forever.
TEST_F(FolderChoiceTest, TheStoredExtraFoldersCountOnlyWithAPrimaryFolder) {
  store.values["extraFolders"] = folderListJson({kClassicRecord});
  runTask(loop, choice.load());
  EXPECT_EQ(choice.folder().value(), std::nullopt);
  EXPECT_THAT(choice.extraFolders().value(), IsEmpty());
  EXPECT_THAT(choice.folders(), IsEmpty());
  EXPECT_EQ(choice.game(), Game::Forever);

  // A primary stored without a game or build reads back as Forever with no build. The unreadable
  // "damaged" entry is dropped while the valid extra is kept.
  store.values["client"] = {{"path", kForever}, {"folderName", "_forever_"}};  // stored without a game
  store.values["extraFolders"] = json::array({"damaged", folderRecordJson(kClassicRecord)});
  runTask(loop, choice.load());
  EXPECT_EQ(choice.folder().value(), (FolderRecord{kForever, "_forever_", std::nullopt, Game::Forever}));
  EXPECT_EQ(choice.extraFolders().value(), std::vector<FolderRecord>{kClassicRecord});
  EXPECT_EQ(choice.folderPath(), kForever);
}

// The game's own Forever folder -----------------------------------------------

TEST_F(FolderChoiceTest, AStoredForeverFolderMovesToTheGamesOwnForeverFolder) {
  // The primary is a Forever folder other than the game's own _forever_, and that own folder sits
  // beside it under the same root.
  testing::addFlavorFolder(fs, kRoot, "_beta_", "wow_beta");
  testing::addFlavorFolder(fs, kRoot, "_forever_", "wowf");
  choose(FolderRecord{kRoot + "/_beta_", "_beta_", "1.60.0.5", Game::Forever}, {kClassicRecord});
  // The primary is replaced by the own folder's record, with its build from the root's table, and
  // stored. The extras stay as they were.
  runTask(loop, choice.moveToLaunchedForever());
  EXPECT_EQ(choice.folder().value(), kForeverRecord);
  EXPECT_EQ(store.values["client"], folderRecordJson(kForeverRecord));
  EXPECT_EQ(choice.extraFolders().value(), std::vector<FolderRecord>{kClassicRecord});
  EXPECT_EQ(store.values["extraFolders"], folderListJson({kClassicRecord}));
}

TEST_F(FolderChoiceTest, NothingMovesWhenThereIsNoOtherForeverFolderToMoveTo) {
  testing::addFlavorFolder(fs, kRoot, "_forever_", "wowf");
  struct Case {
    const char* name;
    std::optional<FolderRecord> primary;
    bool lists;
    bool listingFails = false;
  };
  // Only a Forever primary that is not already the own folder (a name match in any letter case)
  // leads to a look at its root. A failing existence test on the root is swallowed. A root with no
  // own folder is looked at, but nothing changes.
  const Case cases[] = {
      {"no primary folder", std::nullopt, false},
      {"the primary is the own folder", FolderRecord{kRoot + "/_Forever_", "_Forever_", "1.0", Game::Forever}, false},
      {"a Classic Era primary", FolderRecord{kRoot + "/_classic_beta_", "_classic_beta_", "1.0", Game::Classic},
       false},
      {"the listing fails", FolderRecord{kRoot + "/_beta_", "_beta_", "1.0", Game::Forever}, false, true},
      {"no own folder beside it", FolderRecord{"/elsewhere/_beta_", "_beta_", "1.0", Game::Forever}, true},
  };
  for (const Case& c : cases) {
    store.values = json::object();
    choose(c.primary);
    fs.clearFailures();
    if (c.listingFails) fs.fail(FsOp::Exists, kRoot, "cannot read the status of " + kRoot + ": Permission denied");
    std::size_t callsBefore = fs.calls().size();
    runTask(loop, choice.moveToLaunchedForever());  // never fails
    EXPECT_EQ(choice.folder().value(), c.primary) << c.name;
    EXPECT_EQ(store.values.contains("client"), c.primary.has_value()) << c.name;
    if (c.primary) EXPECT_EQ(store.values["client"], folderRecordJson(*c.primary)) << c.name;
    // File-system calls made during the move show whether the root was looked at.
    EXPECT_EQ(fs.calls().size() > callsBefore, c.lists || c.listingFails) << c.name;
  }
}

// The other games -------------------------------------------------------------

TEST_F(FolderChoiceTest, TheOtherGamesFolderBesideThePrimaryGetsItsAddonKeptCurrent) {
  // The Classic Era folder beside the primary becomes another game's folder. The _beta_ wowf
  // folder belongs to the primary's own game and is not taken.
  addClassicFolder();
  testing::addFlavorFolder(fs, kRoot, "_forever_", "wowf");
  testing::addFlavorFolder(fs, kRoot, "_beta_", "wowf");  // the primary's own game: left to the user
  serveClassic();
  // The primary once more, written differently: not another game's folder.
  choose(kForeverRecord, {FolderRecord{"\\Games\\World of Warcraft\\_FOREVER_\\", "_FOREVER_", {}, Game::Forever}});

  // installAddon runs the primary's check once, then sends one release query for the single
  // Classic folder, which finds 2.0.0 installed and so is up to date.
  runTask(loop, choice.installAddon());
  EXPECT_EQ(primaryChecks, 1);
  ASSERT_EQ(choice.others().value().size(), 1u);
  const OtherGame& classic = choice.others().value().front();
  EXPECT_EQ(classic.record, kClassicRecord);
  EXPECT_EQ(classic.status.state, "up-to-date");
  EXPECT_EQ(classic.status.installed, "2.0.0");
  EXPECT_THAT(requested(), ElementsAre(kClassicLatest));
}

TEST_F(FolderChoiceTest, ChosenFoldersComeFirstAndStandAloneWhenTheListingFails) {
  addClassicFolder();
  const FolderRecord elsewhere{"/other/_classic_era_", "_classic_era_", std::nullopt, Game::Classic};
  fs.addFile(elsewhere.path + "/Interface/AddOns/Quillmark/Quillmark.toc", "## Version: 2.0.0\n");
  // Two Classic folders mean two release queries, so two answers are scripted.
  serveClassic();
  serveClassic();
  choose(kForeverRecord, {elsewhere});
  runTask(loop, choice.installOtherGames());
  std::vector<FolderRecord> shown;
  for (const OtherGame& other : choice.others().value()) shown.push_back(other.record);
  // The chosen extra folder comes before the one found beside the primary.
  EXPECT_EQ(shown, (std::vector<FolderRecord>{elsewhere, kClassicRecord}));

  serveClassic();
  // When the root cannot be tested, only the chosen folder remains.
  fs.fail(FsOp::Exists, kRoot, "cannot read the status of " + kRoot + ": Permission denied");
  runTask(loop, choice.installOtherGames());
  ASSERT_EQ(choice.others().value().size(), 1u);
  EXPECT_EQ(choice.others().value().front().record, elsewhere);

  // Without a primary folder there is nothing to do.
  store.values = json::object();
  runTask(loop, choice.load());
  std::size_t requests = script.requests().size();
  // With no primary loaded, installAddon sends no query and runs no primary check.
  runTask(loop, choice.installAddon());
  EXPECT_EQ(script.requests().size(), requests);
  EXPECT_EQ(primaryChecks, 0);
}

TEST_F(FolderChoiceTest, AFolderThatLeavesTheListLosesItsUpdaterEvenWhileItChecks) {
  addClassicFolder();
  choose(kForeverRecord);
  // The classic release query is answered only when the test says so.
  Deferred<FetchAnswer> answer;
  script.handle("GET", kClassicLatest, [&answer](const testing::ScriptedFetch::Request&) { return answer.task(); });
  Task<void> first = choice.installAddon();
  loop.runUntilIdle();
  ASSERT_EQ(choice.others().value().size(), 1u);
  EXPECT_EQ(choice.others().value().front().status.state, "checking");

  // The folder goes while its check waits: the next look drops it.
  fs.erase(kClassic);
  runTask(loop, choice.installAddon());
  EXPECT_THAT(choice.others().value(), IsEmpty());

  // The dropped updater's check still ends, and its status reaches nobody.
  answer.resolve(testing::answerOf(200, json{{"version", "2.0.0"}, {"url", "c.zip?game=classic"}}.dump()));
  runTask(loop, first);
  EXPECT_THAT(choice.others().value(), IsEmpty());
}

TEST_F(FolderChoiceTest, AnUpdaterThatLeavesWhileItsGameWaitRechecksEndsThatCheckFirst) {
  addClassicFolder();
  // A legacy Fernwright folder makes the update wait while the probe says the game runs, giving
  // the waiting-for-game state.
  fs.addFolder(kClassic + "/Interface/AddOns/Fernwright");  // a legacy install: the swap waits
  choose(kForeverRecord);
  probe.answer = true;
  const std::string toc = kClassic + "/Interface/AddOns/Quillmark/Quillmark.toc";

  // The folder leaves the list, then the whole choice goes (the core stops),
  // each while the re-check of the game wait is asking whether the game runs.
  const std::vector<std::function<void()>> leavings = {[this] { choice.setOthers({}); },
                                                       [this] { choice.dispose(); }};
  for (const auto& leave : leavings) {
    serveClassicUpdate("2.1.0");
    runTask(loop, choice.installOtherGames());
    ASSERT_EQ(choice.others().value().size(), 1u);
    ASSERT_EQ(choice.others().value().front().status.state, "waiting-for-game");
    // Holding the probe keeps the recheck, due after kGameRecheckMs, suspended in its question
    // while the updater leaves. Releasing it and running ready work lets that check finish.
    probe.hold = true;
    loop.advance(kGameRecheckMs);
    leave();
    probe.hold = false;
    probe.release();
    loop.runReady();

    // Nothing of the updater that left runs again, also once the game closes.
    const int asked = probe.asked;
    probe.answer = false;
    loop.advance(10 * kGameRecheckMs);
    EXPECT_EQ(probe.asked, asked);
    EXPECT_EQ(fs.contents(toc), "## Version: 2.0.0\n");
    probe.answer = true;
  }
}

TEST_F(FolderChoiceTest, ALookThatEndsAfterDisposeMakesNoUpdater) {
  addClassicFolder();
  choose(kForeverRecord);
  // dispose() is called while the listing is still running. When the listing ends, no updater is
  // made and no query is sent.
  Task<void> looking = choice.installOtherGames();  // its listing is under way
  choice.dispose();
  runTask(loop, looking);
  EXPECT_THAT(choice.others().value(), IsEmpty());
  EXPECT_THAT(requested(), IsEmpty());
}

TEST_F(FolderChoiceTest, AnUpdaterThatStaysKeepsTheGameItWasMadeWith) {
  const FolderRecord chosen{kRoot + "/_anniversary_", "_anniversary_", std::nullopt, Game::Classic};
  fs.addFile(chosen.path + "/Interface/AddOns/Quillmark/Quillmark.toc", "## Version: 2.0.0\n");
  choose(kForeverRecord, {chosen});
  serveClassic();
  runTask(loop, choice.installOtherGames());
  EXPECT_THAT(requested(), ElementsAre(kClassicLatest));

  // Chosen again, now counted as Forever: the folder keeps its updater, which
  // still installs the Classic Era addon.
  FolderRecord asForever = chosen;
  asForever.game = Game::Forever;
  choice.setOthers({asForever});
  ASSERT_EQ(choice.others().value().size(), 1u);
  EXPECT_EQ(choice.others().value().front().record, asForever);
  serveClassic();
  choose(kForeverRecord, {asForever});
  runTask(loop, choice.installOtherGames());
  EXPECT_THAT(requested(), ElementsAre(kClassicLatest, kClassicLatest));
}

}  // namespace
}  // namespace quillmark
