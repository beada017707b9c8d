/*
 * Tests AddonUpdater's check from query to verified install. A missing folder does nothing, and a
 * first install passes through checking, updating and up-to-date. Versions and the world-map wish
 * decide whether to download. Each defect in the query or the release fails the check, goes to the
 * gate and leaves AddOns as it was. Later tests cover the gate taking over a failure, progress
 * during a streamed download, and concurrent checks sharing one run.
 */
#include "ui/addon/addon_updater.hpp"

#include <gtest/gtest.h>

#include "tests/ui/addon/addon_updater_fixture.hpp"

namespace quillmark::testing {
namespace {

// Prefix of the status message for failures after the query; a failed query uses a different
// sentence.
const std::string kWrapped = "The addon update did not go through and nothing was changed: ";

TEST_F(AddonUpdaterTest, WithoutAGameFolderTheRecordStaysAsItWas) {
  folder.reset();
  check();
  // Equal to a default AddonStatus with no request made: without a folder the check returns before
  // contacting the service.
  EXPECT_EQ(status(), AddonStatus{});
  EXPECT_TRUE(script.requests().empty());
}

TEST_F(AddonUpdaterTest, AFirstInstallGoesThroughCheckingAndUpdatingToUpToDate) {
  std::string zip = releaseZip("1.2", true);
  serve(releaseOf("1.2", zip), zip);
  fs.addFolder(std::string(kAddOns) + "/OtherAddon");
  std::vector<std::string> states;
  // Records each distinct state in order and drops consecutive repeats; the first entry, unknown,
  // is the record before the check.
  Subscription seen = updater.status().subscribe([&](const AddonStatus& s) {
    if (states.empty() || states.back() != s.state) states.push_back(s.state);
  });
  probe.answer = false;
  check();
  EXPECT_EQ(states, (std::vector<std::string>{"unknown", "checking", "updating", "up-to-date"}));
  AddonStatus expected;
  expected.state = "up-to-date";
  expected.installed = "1.2";
  expected.latest = "1.2";
  expected.notice = "Addon installed (v1.2).";
  expected.world = false;  // not wanted, so left out
  EXPECT_EQ(status(), expected);
  // The release's world folder was not installed, and the unrelated addon stays.
  EXPECT_EQ(fs.names(kAddOns), (std::vector<std::string>{"OtherAddon", "Quillmark"}));
  EXPECT_EQ(fs.contents(std::string(kAddOns) + "/Quillmark/Core.lua"), "core 1.2");
  EXPECT_FALSE(fs.has(kStaging));
}

TEST_F(AddonUpdaterTest, UpToDateComparesVersionsAndTheWorldMapData) {
  struct Case {
    std::string installed;
    std::string latest;
    bool wantsWorld;
    bool worldThere;
    bool downloads;
  };
  // 1.2.0 and v1.2 both count as 1.2, so a trailing zero part and a leading v make no difference,
  // and a newer install is not replaced. The world wish also forces a download whenever it
  // disagrees with whether Quillmark_World is present.
  const Case cases[] = {
      {"1.2.0", "1.2", false, false, false},
      {"1.3", "1.2", false, false, false},
      {"v1.2", "1.2", true, true, false},
      {"1.1", "1.2", false, false, true},
      {"1.2", "1.2", true, false, true},
      {"1.2", "1.2", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed + " / " + c.latest);
    fs.erase("/games");
    installed(c.installed);
    if (c.worldThere) fs.addFolder(std::string(kAddOns) + "/Quillmark_World");
    wantsWorld = c.wantsWorld;
    std::string zip = releaseZip(c.latest, true);
    // The difference in request counts shows each case's traffic: the query alone, or the query
    // plus the download.
    std::size_t before = script.requests().size();
    script.answer("GET", std::string(kServiceRoot) + "api/addon/latest", 200,
                  releaseOf(c.latest, zip).dump());
    if (c.downloads) {
      script.answer("GET", std::string(kServiceRoot) + "api/addon/files/q.zip", 200, zip);
    }
    check();
    EXPECT_EQ(status().state, "up-to-date");
    EXPECT_EQ(script.requests().size() - before, c.downloads ? 2u : 1u);
    if (c.downloads) {
      EXPECT_EQ(fs.has(std::string(kAddOns) + "/Quillmark_World"), c.wantsWorld);
      EXPECT_EQ(status().world, c.wantsWorld);
    } else {
      // Without a download, installed is reported as read from the toc, spelling included.
      EXPECT_EQ(status().installed, c.installed);
    }
  }
}

// This release has no world folder although the world is wanted. After one install the updater
// must not download the same version again on every check.
TEST_F(AddonUpdaterTest, AReleaseWithoutWorldMapDataIsNotFetchedAgain) {
  installed("1.2");
  wantsWorld = true;
  std::string zip = releaseZip("1.2");
  serve(releaseOf("1.2", zip), zip);
  check();
  EXPECT_EQ(status().state, "up-to-date");
  // Two requests: the world wish forced a download of the same version.
  EXPECT_EQ(script.requests().size(), 2u);
  script.answer("GET", std::string(kServiceRoot) + "api/addon/latest", 200,
                releaseOf("1.2", zip).dump());
  check();
  EXPECT_EQ(status().state, "up-to-date");
  EXPECT_EQ(script.requests().size(), 3u) << "no second download";
}

TEST_F(AddonUpdaterTest, AFailedQueryIsGatedAndTold) {
  struct Case {
    std::string name;
    std::string game;
    std::optional<nlohmann::json> answer;  // none: no answer at all
    std::string reason;
  };
  // A non-default game must be named in the release url's game parameter; another game's value, or
  // no value, is rejected as no release for that game.
  const Case cases[] = {
      {"no answer", "forever", std::nullopt, "connection refused"},
      {"no version", "forever", nlohmann::json{{"url", "api/q.zip"}}, "the release has no version"},
      {"other game's url", "classic",
       nlohmann::json{{"version", "1"}, {"url", "api/q.zip?game=forever"}},
       "the service has no classic release yet"},
      {"url without game", "classic", nlohmann::json{{"version", "1"}, {"url", "api/q.zip"}},
       "the service has no classic release yet"},
  };
  installed("1.0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game = c.game;
    // The default game queries the bare path; other games add ?game=.
    std::string path = std::string(kServiceRoot) + "api/addon/latest" +
                       (c.game == "forever" ? "" : "?game=" + c.game);
    if (c.answer) {
      script.answer("GET", path, 200, c.answer->dump());
    } else {
      script.failWith("GET", path, "connection refused");
    }
    gated.clear();
    check();
    // Each failure reaches the gate exactly once per check.
    EXPECT_EQ(gated.size(), 1u);
    AddonStatus expected;
    expected.state = "error";
    expected.installed = "1.0";
    // Query errors keep installed but set no latest, since no usable release was read.
    expected.message =
        "Could not check for a new addon version (" + c.reason + "). The app tries again later.";
    expected.world = false;
    EXPECT_EQ(status(), expected);
  }
  // A release of this game is accepted.
  game = "classic";
  std::string zip = releaseZip("1.1");
  nlohmann::json release = releaseOf("1.1", zip);
  // The game parameter is accepted after other parameters in the url.
  release["url"] = "api/addon/files/q.zip?x=1&game=classic";
  script.answer("GET", std::string(kServiceRoot) + "api/addon/latest?game=classic", 200,
                release.dump());
  script.answer("GET", std::string(kServiceRoot) + "api/addon/files/q.zip?x=1&game=classic", 200,
                zip);
  check();
  EXPECT_EQ(status().state, "up-to-date");
}

TEST_F(AddonUpdaterTest, EachDefectOfTheReleaseFailsItsCheckAndChangesNothing) {
  const std::string zip = releaseZip("1.2");
  struct Case {
    std::string name;
    nlohmann::json release;
    std::string bytes;
    std::string message;
  };
  // Each defect differs from a good release in a single point: the announced size, the checksum's
  // value or presence, the archive format, an extra top-level folder, a missing toc, or a toc
  // version that differs from the announced one.
  nlohmann::json wrongSize = releaseOf("1.2", zip);
  wrongSize["size"] = zip.size() - 1;
  nlohmann::json wrongSum = releaseOf("1.2", zip);
  wrongSum["sha256"] = sha256Hex("other");
  nlohmann::json noSum = releaseOf("1.2", zip);
  noSum.erase("sha256");
  const std::string notZip = "PK not a zip";
  const std::string foreign = buildZip({{"Quillmark/Quillmark.toc", "## Version: 1.2"},
                                        {"Evil/x.lua", "x"}});
  // A toc of 1.2.0 under an answer of 1.2 fails here, so unlike the up-to-date comparison, the toc
  // must match the announced version exactly.
  const std::string otherToc = releaseZip("1.2.0");
  const std::string noToc = buildZip({{"Quillmark/Core.lua", "x"}});
  const Case cases[] = {
      {"size", wrongSize, zip,
       "The download is " + std::to_string(zip.size()) + " bytes, not the " +
           std::to_string(zip.size() - 1) + " the service announced."},
      {"checksum", wrongSum, zip,
       "The download does not match its sha256 checksum; nothing was installed."},
      {"no checksum", noSum, zip,
       "The download does not match its sha256 checksum; nothing was installed."},
      {"not a zip", releaseOf("1.2", notZip), notZip,
       "The download is not a readable zip (Not a zip archive)."},
      {"foreign folder", releaseOf("1.2", foreign), foreign,
       "The zip holds Evil, which is not a Quillmark addon folder."},
      {"no toc", releaseOf("1.2", noToc), noToc, "The zip has no Quillmark/Quillmark.toc."},
      {"toc version", releaseOf("1.2", otherToc), otherToc, "The zip holds version 1.2.0, not 1.2."},
  };
  installed("1.0");
  fs.addFolder(std::string(kAddOns) + "/Fernwright");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve(c.release, c.bytes);
    gated.clear();
    check();
    // The gate sees the bare reason while the status adds the wrapper, and latest is set because
    // the query itself succeeded.
    EXPECT_EQ(gated, std::vector<std::string>{c.message});
    AddonStatus expected;
    expected.state = "error";
    expected.installed = "1.0";
    expected.latest = "1.2";
    expected.message = kWrapped + c.message;
    expected.world = false;
    EXPECT_EQ(status(), expected);
    EXPECT_EQ(fs.names(kAddOns), (std::vector<std::string>{"Quillmark", "Fernwright"}));
    EXPECT_EQ(fs.contents(std::string(kAddOns) + "/Quillmark/Quillmark.toc"), "## Version: 1.0\n");
  }

  // A shorter body than announced is caught by the size check after the download.
  nlohmann::json longer = releaseOf("1.2", zip);
  longer["size"] = zip.size() + 5;
  serve(longer, zip);
  check();
  EXPECT_EQ(status().message, kWrapped + "The download is " + std::to_string(zip.size()) +
                                  " bytes, not the " + std::to_string(zip.size() + 5) +
                                  " the service announced.");

  // An upper-case checksum matches.
  nlohmann::json upper = releaseOf("1.2", zip);
  std::string sum = upper["sha256"];
  for (char& ch : sum) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  upper["sha256"] = sum;
  serve(upper, zip);
  check();
  EXPECT_EQ(status().state, "up-to-date");
}

TEST_F(AddonUpdaterTest, AFailureTheGateTakesOverShowsItsOwnMessage) {
  installed("1.0");
  std::string zip = releaseZip("1.2");
  script.answer("GET", std::string(kServiceRoot) + "api/addon/latest", 200,
                releaseOf("1.2", zip).dump());
  // A 401 on the download goes to a gate that takes over, so the status message is the service's
  // error text rather than the wrapped one.
  script.answer("GET", std::string(kServiceRoot) + "api/addon/files/q.zip", 401,
                R"({"error":"Sign in again"})");
  gateTakesOver = true;
  check();
  EXPECT_EQ(status().state, "error");
  EXPECT_EQ(status().message, "Sign in again");
}

TEST_F(AddonUpdaterTest, ProgressReachesTheRecordAboutAHundredTimes) {
  std::string zip = releaseZip("1.2");
  zip += std::string(200000, 'x');  // trailing bytes after the archive still read as the zip
  nlohmann::json release = releaseOf("1.2", zip);
  // The zip is fed in 100-byte chunks through a streamed body, so progress is reported as bytes
  // arrive.
  auto body = std::make_shared<StreamedBody>();
  script.answer("GET", std::string(kServiceRoot) + "api/addon/latest", 200, release.dump());
  script.answer("GET", std::string(kServiceRoot) + "api/addon/files/q.zip",
                FetchAnswer{200, "OK", {}, body});
  for (std::size_t at = 0; at < zip.size(); at += 100) body->push(zip.substr(at, 100));
  body->end();
  std::vector<AddonProgress> reports;
  Subscription seen = updater.status().subscribe([&](const AddonStatus& s) {
    if (s.progress) reports.push_back(*s.progress);
  });
  check();
  // Reports run from 0 to the full size against the announced total. Between 100 and 102 reports
  // across more than two thousand chunks shows that not every chunk is reported.
  auto total = static_cast<std::int64_t>(zip.size());
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front(), (AddonProgress{0, total}));
  EXPECT_EQ(reports.back(), (AddonProgress{total, total}));
  EXPECT_GE(reports.size(), 100u);
  EXPECT_LE(reports.size(), 102u);
  // Progress is cleared from the record once the check ends.
  EXPECT_FALSE(status().progress);
}

TEST_F(AddonUpdaterTest, ChecksDuringARunShareIt) {
  installed("1.2");
  auto body = std::make_shared<StreamedBody>();
  script.answer("GET", std::string(kServiceRoot) + "api/addon/latest",
                FetchAnswer{200, "OK", {}, body});
  // The second check starts while the first awaits its held query answer; both complete from that
  // single request.
  Task<void> first = updater.check();
  Task<void> second = updater.check();
  loop.runReady();
  body->push(R"({"version":"1.2"})");
  body->end();
  runTask(loop, first);
  EXPECT_TRUE(second.done());
  EXPECT_EQ(script.requests().size(), 1u);
  // Once the run has ended, a new check makes a new request.
  script.answer("GET", std::string(kServiceRoot) + "api/addon/latest", 200, R"({"version":"1.2"})");
  check();
  EXPECT_EQ(script.requests().size(), 2u);
}

}  // namespace
}  // namespace quillmark::testing
