/*
 * Checks the addon release feed. /api/addon/latest announces a version, size, SHA-256 and download
 * URL for each game, and the archive served at that URL must match the announcement. fetchLatest
 * ties the announcement to the downloaded bytes, and queryValue reads the game parameter back out
 * of the URL. Tests publish releases through /control/addon/release, some with a named defect, and
 * check that each defect breaks only the property it names.
 */
#include "tests/devservice/testing/running_service.hpp"
#include "tests/devservice/testing/zip_entries.hpp"
#include "ui/text/coding.hpp"
#include "ui/text/url.hpp"

#include <gtest/gtest.h>

namespace quillmark::devservice::testing {
namespace {

// Pairs the release JSON with the bytes downloaded from its url, so the announced size and hash
// can be compared with the real archive.
struct Fetched {
  nlohmann::json release;
  std::string archive;
};

// query is appended verbatim, so a non-empty one must begin with a question mark.
Fetched fetchLatest(RunningService& svc, const std::string& query = "") {
  auto release = bodyOf(svc.http().Get(("/api/addon/latest" + query).c_str()));
  std::string url = release.value("url", "");
  // The program fetches only below the service's api/ path.
  EXPECT_EQ(url.rfind(svc.service().url() + "api/", 0), 0u) << url;
  return {release, svc.download(url)};
}

// Wraps the query in an ampersand on both ends, so every parameter, first or last, is found as
// &name= and ends at an ampersand. For ?game=forever&v=1 the query becomes &game=forever&v=1&. The
// match is at 0, at moves past &game= to 6, and the value runs to the next ampersand, giving
// forever. The result is empty when the URL does not parse, has no query, or lacks the name.
std::string queryValue(const std::string& url, const std::string& name) {
  auto parts = parseUrlReference(url);
  std::string query = parts && parts->query ? "&" + *parts->query + "&" : "";
  auto at = query.find("&" + name + "=");
  if (at == std::string::npos) return "";
  at += name.size() + 2;
  return query.substr(at, query.find('&', at) - at);
}

TEST(AddonRelease, EachGameHasARealArchiveThatMatchesItsAnnouncement) {
  RunningService svc;
  struct Case {
    const char* query;
    const char* game;
    bool world;
  };
  // The request without a query serves the forever game, which also ships the Quillmark_World
  // folder; classic does not.
  for (const Case& c : {Case{"", "forever", true}, Case{"?game=classic", "classic", false}}) {
    Fetched latest = fetchLatest(svc, c.query);
    EXPECT_EQ(latest.release["version"], "1.0.0");
    EXPECT_EQ(latest.release["size"], latest.archive.size());
    EXPECT_EQ(latest.release["sha256"], sha256Hex(latest.archive));
    EXPECT_EQ(queryValue(latest.release["url"], "game"), c.game);

    auto entries = zipEntries(latest.archive);
    ASSERT_TRUE(entries) << c.game;
    auto toc = zipEntry(*entries, "Quillmark/Quillmark.toc");
    ASSERT_TRUE(toc);
    EXPECT_NE(toc->find("\n## Version: 1.0.0\n"), std::string::npos);
    EXPECT_TRUE(zipEntry(*entries, "Quillmark/Quillmark.lua"));
    EXPECT_EQ(zipEntry(*entries, "Quillmark_World/Quillmark_World.toc").has_value(), c.world);
    // Every entry must sit under one of the two addon folders.
    for (const auto& [name, data] : *entries) {
      EXPECT_TRUE(name.rfind("Quillmark/", 0) == 0 || name.rfind("Quillmark_World/", 0) == 0)
          << name;
    }
  }
}

TEST(AddonRelease, PublishedReleaseReplacesTheLatestAndIsTheSameEveryTime) {
  RunningService svc;
  auto published = svc.control("POST", "/control/addon/release",
                               {{"game", "forever"}, {"version", "1.2.0"}, {"world", false}});
  Fetched latest = fetchLatest(svc);
  // The control route answers with exactly the release JSON that latest then serves.
  EXPECT_EQ(latest.release, published);
  auto entries = zipEntries(latest.archive);
  ASSERT_TRUE(entries);
  EXPECT_NE(zipEntry(*entries, "Quillmark/Quillmark.toc")->find("## Version: 1.2.0"),
            std::string::npos);
  EXPECT_FALSE(zipEntry(*entries, "Quillmark_World/Quillmark_World.toc"));

  // The same release again gives the same bytes, so the same checksum.
  svc.control("POST", "/control/addon/release", {{"version", "1.2.0"}, {"world", false}});
  // The publish above omitted game and still replaced forever's release, so publishing defaults to
  // forever.
  EXPECT_EQ(fetchLatest(svc).release["sha256"], published["sha256"]);
  // Only the latest version is served; the classic one is untouched.
  EXPECT_EQ(svc.http().Get("/api/addon/download?game=forever&version=1.0.0")->status, 404);
  EXPECT_EQ(fetchLatest(svc, "?game=classic").release["version"], "1.0.0");
}

TEST(AddonRelease, EachDefectBreaksExactlyItsOwnCheck) {
  RunningService svc;
  struct Checks {
    // One flag per property of a release; checksOf sets each flag to true when its property holds.
    bool size, checksum, zip, toc, tocVersion, ownFolders, safeNames, gameQuery;
  };
  // The size, checksum and game checks are always computed, while the inner checks stay false when
  // the archive is not a zip. tocVersion passes when the toc is missing, so the no-toc defect
  // breaks only toc.
  auto checksOf = [&](const Fetched& got) {
    Checks checks{};
    checks.size = got.release["size"] == got.archive.size();
    checks.checksum = got.release["sha256"] == sha256Hex(got.archive);
    checks.gameQuery = queryValue(got.release["url"], "game") == "forever";
    auto entries = zipEntries(got.archive);
    checks.zip = entries.has_value();
    if (!entries) return checks;
    auto toc = zipEntry(*entries, "Quillmark/Quillmark.toc");
    checks.toc = toc.has_value();
    checks.tocVersion = !toc || toc->find("## Version: 2.0.0\n") != std::string::npos;
    checks.ownFolders = checks.safeNames = true;
    for (const auto& [name, data] : *entries) {
      if (name.rfind("Quillmark/", 0) != 0 && name.rfind("Quillmark_World/", 0) != 0) {
        checks.ownFolders = false;
      }
      if (name.find("..") != std::string::npos) checks.safeNames = false;
    }
    return checks;
  };
  struct Case {
    const char* defect;
    // Points at the Checks member that this defect must turn false.
    bool Checks::*broken;
  };
  const Case cases[] = {
      {"size", &Checks::size},
      {"checksum", &Checks::checksum},
      {"toc-version", &Checks::tocVersion},
      {"foreign-folder", &Checks::ownFolders},
      {"no-toc", &Checks::toc},
      {"not-zip", &Checks::zip},
      {"no-game", &Checks::gameQuery},
  };
  for (const Case& c : cases) {
    // Each publish replaces the latest release, so every case starts from a fresh 2.0.0 that
    // carries just one defect.
    svc.control("POST", "/control/addon/release", {{"version", "2.0.0"}, {"defect", c.defect}});
    Checks checks = checksOf(fetchLatest(svc));
    EXPECT_FALSE(checks.*c.broken) << c.defect;
    // Everything else still holds (a non-zip has no inner checks to make).
    bool inner = checks.zip;
    // Forcing the expected broken flag to true leaves only the other flags, and they must all
    // hold. For not-zip the inner flags stay false, which is why they are checked only behind the
    // inner guard.
    checks.*c.broken = true;
    EXPECT_TRUE(checks.size && checks.checksum && checks.zip && checks.gameQuery) << c.defect;
    if (inner) {
      EXPECT_TRUE(checks.toc && checks.tocVersion && checks.ownFolders && checks.safeNames)
          << c.defect;
    }
  }
  // The unsafe entry climbs out of the addon's folder.
  svc.control("POST", "/control/addon/release", {{"version", "2.0.0"}, {"defect", "unsafe-path"}});
  // The entry still begins with Quillmark/, so the folder check passes it and only the .. test in
  // checksOf would catch it.
  auto entries = zipEntries(fetchLatest(svc).archive);
  ASSERT_TRUE(entries);
  EXPECT_TRUE(zipEntry(*entries, "Quillmark/../evil.lua"));
}

TEST(AddonRelease, UnknownGamesAndBadReleasesAreRefused) {
  RunningService svc;
  // retail is not a known game, so its latest release is 404 rather than an empty answer.
  EXPECT_EQ(svc.http().Get("/api/addon/latest?game=retail")->status, 404);
  auto bad = [&](const nlohmann::json& body) {
    return svc.http().Post("/control/addon/release", body.dump(), "application/json")->status;
  };
  // An unknown game, an unknown defect and a missing version each make the publish fail with 400.
  EXPECT_EQ(bad({{"game", "retail"}, {"version", "1.0.0"}}), 400);
  EXPECT_EQ(bad({{"version", "1.0.0"}, {"defect", "sparkles"}}), 400);
  EXPECT_EQ(bad({{"game", "forever"}}), 400);
}

}  // namespace
}  // namespace quillmark::devservice::testing
