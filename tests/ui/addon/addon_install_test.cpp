/*
 * Tests how AddonUpdater installs a release into the game's AddOns folder. The zip is staged
 * beside AddOns, the old addon folders (its own and legacy ones) move to a backup folder, and the
 * staged folders move in. A failed move rolls back but keeps the staged copy for the next check.
 * Further cases cover holding the swap while the game runs, staying idle after dispose, dropping
 * staging when the game folder changes, leaving linked developer copies alone, and the reload
 * advice. Each test drives checks through the fixture's virtual loop and inspects the fake file
 * system.
 */
#include "ui/addon/addon_updater.hpp"

#include <gtest/gtest.h>

#include "tests/ui/addon/addon_updater_fixture.hpp"

namespace quillmark::testing {
namespace {

class AddonInstallTest : public AddonUpdaterTest {
 protected:
  // Serves the latest-release answer and its matching zip for `version`; `world` adds the
  // world-map folder to the zip.
  void serveUpdate(const std::string& version, bool world = false) {
    std::string zip = releaseZip(version, world);
    serve(releaseOf(version, zip), zip);
  }
  std::string addOn(const std::string& name) { return std::string(kAddOns) + "/" + name; }
};

TEST_F(AddonInstallTest, ASwapMovesOwnAndLegacyFoldersToTheBackup) {
  installed("1.0");
  fs.addFile(addOn("Quillmark_World/Old.lua"), "old world");
  fs.addFile(addOn("Fernwright/Fernwright.toc"), "legacy");
  fs.addFolder(addOn("Fernwright_Data"));
  fs.addFolder(addOn("Other"));
  // A leftover folder in the backup does not survive: afterwards the backup holds only what this
  // swap moved.
  fs.addFolder(std::string(kBackup) + "/Quillmark_Stale");
  // The game is not running, so the swap happens within the same check.
  probe.answer = false;
  serveUpdate("1.1");
  check();
  EXPECT_EQ(status().state, "up-to-date");
  EXPECT_EQ(status().notice, "Addon updated to v1.1.");
  EXPECT_EQ(status().world, false);
  // Unrelated addons stay in AddOns. The backup receives the replaced 1.0 folder, the old world
  // folder and both legacy folders.
  EXPECT_EQ(fs.names(kAddOns), (std::vector<std::string>{"Other", "Quillmark"}));
  EXPECT_EQ(fs.names(kBackup),
            (std::vector<std::string>{"Quillmark", "Quillmark_World", "Fernwright", "Fernwright_Data"}));
  EXPECT_EQ(fs.contents(std::string(kBackup) + "/Quillmark/Quillmark.toc"), "## Version: 1.0\n");
  EXPECT_FALSE(fs.has(kStaging));
}

TEST_F(AddonInstallTest, AFailedMoveRollsBackAndTheStagedReleaseIsRetried) {
  installed("1.0");
  fs.addFolder(addOn("Fernwright"));
  wantsWorld = true;
  serveUpdate("1.1", true);
  // The second staged folder cannot be placed.
  fs.fail(FsOp::Rename, std::string(kStaging) + "/Quillmark_World", "disk full");
  check();
  EXPECT_EQ(status().state, "error");
  EXPECT_EQ(status().latest, "1.1");
  EXPECT_EQ(status().message,
            "The addon update did not go through and nothing was changed: disk full");
  EXPECT_EQ(fs.names(kAddOns), (std::vector<std::string>{"Quillmark", "Fernwright"}));
  EXPECT_EQ(fs.contents(addOn("Quillmark/Quillmark.toc")), "## Version: 1.0\n");
  // The placed Quillmark went back to the staging folder.
  EXPECT_EQ(fs.names(kStaging), (std::vector<std::string>{"Quillmark", "Quillmark_World"}));

  // The next check goes on with the staged release, without a new query.
  fs.clearFailures();
  // An unchanged request count shows that the retry installed from staging without querying the
  // service.
  std::size_t asked = script.requests().size();
  check();
  EXPECT_EQ(script.requests().size(), asked);
  EXPECT_EQ(status().state, "up-to-date");
  EXPECT_EQ(fs.contents(addOn("Quillmark/Quillmark.toc")), "## Version: 1.1\n");
  EXPECT_TRUE(fs.has(addOn("Quillmark_World/Zones.lua")));
  EXPECT_EQ(status().world, true);
}

TEST_F(AddonInstallTest, AFailedStagingLeavesAddOnsAndStartsOverNextTime) {
  installed("1.0");
  serveUpdate("1.1");
  // Failing a write inside staging stops the run before anything in AddOns moves.
  fs.fail(FsOp::WriteFile, std::string(kStaging) + "/Quillmark/Core.lua", "no space");
  check();
  EXPECT_EQ(status().message, "The addon update did not go through and nothing was changed: no space");
  EXPECT_EQ(fs.contents(addOn("Quillmark/Quillmark.toc")), "## Version: 1.0\n");
  fs.clearFailures();
  // After a staging failure the next check needs the query and the download served again. unused()
  // at zero shows that both were consumed.
  serveUpdate("1.1");
  check();
  EXPECT_EQ(status().state, "up-to-date");
  EXPECT_EQ(script.unused(), 0u) << "a new query and download";
}

TEST_F(AddonInstallTest, TheGameWithALegacyInstallHoldsTheSwapUntilItCloses) {
  installed("1.0");
  fs.addFolder(addOn("Fernwright"));
  // A legacy folder plus a running game puts the install on hold, with the old version still in
  // place.
  probe.answer = true;
  serveUpdate("1.1");
  check();
  EXPECT_EQ(status().state, "waiting-for-game");
  EXPECT_EQ(status().message, "Waiting for WoW to close to install v1.1.");
  EXPECT_EQ(fs.contents(addOn("Quillmark/Quillmark.toc")), "## Version: 1.0\n");

  loop.advance(kGameRecheckMs);  // still running: wait again
  loop.runReady();
  EXPECT_EQ(status().state, "waiting-for-game");
  probe.answer = false;
  loop.advance(kGameRecheckMs);
  loop.runReady();
  EXPECT_EQ(status().state, "up-to-date");
  EXPECT_EQ(status().notice, "Addon updated to v1.1.");
  EXPECT_TRUE(fs.has(std::string(kBackup) + "/Fernwright"));
  // Two requests in all: waiting re-checks the game only and neither queries nor downloads again.
  EXPECT_EQ(script.requests().size(), 2u);
}

TEST_F(AddonInstallTest, AfterDisposeNothingOfTheUpdaterRunsAgain) {
  installed("1.0");
  fs.addFolder(addOn("Fernwright"));
  struct Case {
    const char* name;
    bool whileTheRunAsksTheGame;
  };
  const Case cases[] = {{"disposed while it waits for the game", false},
                        {"disposed while its run asks whether the game runs", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate updater on the same fakes, so disposing it leaves the fixture's updater
    // untouched.
    AddonUpdater fresh{fs, api, probe, [](std::exception_ptr) { return readyTask(false); },
                       [this] { return folder; }};
    probe.answer = true;
    // In the second case `hold` keeps the probe's answer pending, so dispose lands while the run
    // awaits the game probe; release() then lets that run finish.
    probe.hold = c.whileTheRunAsksTheGame;
    serveUpdate("1.1");
    Task<void> running = fresh.check();
    // Lets the run reach either the game wait or the held probe before dispose.
    loop.runReady();
    fresh.dispose();
    probe.hold = false;
    probe.release();
    runTask(loop, running);

    // No game wait, no re-check, and a later check starts nothing, also once
    // the game has closed.
    const int asked = probe.asked;
    const std::size_t requests = script.requests().size();
    probe.answer = false;
    // Ten recheck periods would fire any timer left behind; the unchanged probe and request counts
    // show that none did.
    loop.advance(10 * kGameRecheckMs);
    runTask(loop, fresh.check());
    EXPECT_EQ(probe.asked, asked);
    EXPECT_EQ(script.requests().size(), requests);
    EXPECT_EQ(fs.contents(addOn("Quillmark/Quillmark.toc")), "## Version: 1.0\n");
    EXPECT_TRUE(fs.has(addOn("Fernwright")));
  }
}

TEST_F(AddonInstallTest, AReleaseStagedForOneFolderIsDroppedWhenTheFolderChanges) {
  installed("1.0");
  fs.addFolder(addOn("Fernwright"));
  probe.answer = true;
  serveUpdate("1.1");
  check();
  ASSERT_EQ(status().state, "waiting-for-game");
  ASSERT_TRUE(fs.has(kStaging));

  // Another folder is chosen while the release waits for the game to close.
  const std::string other = "/games/other/_forever_";
  const std::string otherToc = other + "/Interface/AddOns/Quillmark/Quillmark.toc";
  fs.addFile(otherToc, "## Version: 1.0\n");
  // `folder` is read through the updater's folder hook, so assigning it points the next check at
  // another game folder.
  folder = other;
  serveUpdate("1.1");
  check();
  EXPECT_EQ(status().state, "up-to-date");
  EXPECT_EQ(fs.contents(otherToc), "## Version: 1.1\n");
  EXPECT_EQ(script.unused(), 0u) << "a new query and download for the new folder";
  EXPECT_FALSE(fs.has(other + "/Interface/.quillmark-staging"));
  // The first folder is as it was, without the release staged for it.
  EXPECT_FALSE(fs.has(kStaging));
  EXPECT_EQ(fs.contents(addOn("Quillmark/Quillmark.toc")), "## Version: 1.0\n");
  EXPECT_TRUE(fs.has(addOn("Fernwright")));
}

TEST_F(AddonInstallTest, LinkedAddonFoldersMakeADeveloperCopy) {
  struct Case {
    std::string link;
  };
  const Case cases[] = {{"Quillmark"}, {"Quillmark_World"}, {"Fernwright"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // Erasing /games resets the game folder between cases, so an earlier link does not carry over.
    fs.erase("/games");
    fs.addFile("/dev/addon/Quillmark.toc", "## Version: 0.9\n");
    // Any one of these folder names as a link to a checkout makes the updater report developer and
    // skip the query.
    fs.addLink(addOn(c.link), "/dev/addon");
    std::size_t asked = script.requests().size();
    check();
    EXPECT_EQ(status().state, "developer");
    EXPECT_EQ(script.requests().size(), asked);
  }
}

TEST_F(AddonInstallTest, TheReloadAdviceFollowsTheGameAndItsWrites) {
  struct Case {
    // An empty `running` means the probe could not tell, which yields the conditional advice.
    std::optional<bool> running;
    std::optional<std::string> notice;
  };
  const Case cases[] = {
      {false, "Addon installed (v1.1)."},
      {true, "Addon installed (v1.1). Type /reload in WoW (or restart the game) to load it."},
      {std::nullopt,
       "Addon installed (v1.1). If WoW is open, type /reload (or restart the game) to load it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice.value_or(""));
    fs.erase("/games");
    AddonUpdater fresh{fs, api, probe, [](std::exception_ptr) { return readyTask(false); },
                       [this] { return folder; }, [this] { return clock; }};
    probe.answer = c.running;
    serveUpdate("1.1");
    runTask(loop, fresh.check());
    EXPECT_EQ(fresh.status().value().notice, c.notice);
    // Only installs that advised a reload are tested with gameWrote.
    if (!c.running.has_value() || *c.running) {
      fresh.gameWrote(clock);  // written at the install: still advised
      EXPECT_EQ(fresh.status().value().notice, c.notice);
      // A write stamp later than the install time clears the advice but keeps the up-to-date
      // state.
      fresh.gameWrote(clock + 1);
      EXPECT_EQ(fresh.status().value().notice, "Addon installed (v1.1).");
      EXPECT_EQ(fresh.status().value().state, "up-to-date");
    }
  }

  // A later check that finds the game closed drops the advice too.
  fs.erase("/games");
  probe.answer = true;
  serveUpdate("1.1");
  check();
  probe.answer = false;
  // Only the query is served. Its version matches the installed one, so there is no download, and
  // this check finds the game closed.
  script.answer("GET", std::string(kServiceRoot) + "api/addon/latest", 200, R"({"version":"1.1"})");
  check();
  EXPECT_EQ(status().notice, "Addon installed (v1.1).");
}

}  // namespace
}  // namespace quillmark::testing
