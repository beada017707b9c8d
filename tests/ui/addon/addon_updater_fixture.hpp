// A game folder in a fake file system, a scripted service with one addon
// release, a game probe and a scripted account gate around one AddonUpdater.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_file_system.hpp"
#include "tests/support/fake_ports.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/scripted_fetch.hpp"
#include "tests/support/virtual_loop.hpp"
#include "tests/support/zip_builder.hpp"
#include "ui/addon/addon_updater.hpp"
#include "ui/async/error_text.hpp"
#include "ui/text/coding.hpp"

namespace quillmark::testing {

// Fake service root; every request path in the tests is this string followed by an api path.
inline constexpr const char* kServiceRoot = "https://svc.example/";
inline constexpr const char* kGameFolder = "/games/wow/_forever_";
// AddOns, backup and staging all sit under the game folder's Interface folder, and the install
// tests check these exact paths.
inline constexpr const char* kAddOns = "/games/wow/_forever_/Interface/AddOns";
inline constexpr const char* kBackup = "/games/wow/_forever_/Interface/.quillmark-backup";
inline constexpr const char* kStaging = "/games/wow/_forever_/Interface/.quillmark-staging";

// Builds a release zip whose toc and Core.lua both carry `tocVersion`, so tests can tell which
// release landed; `world` adds a world-map folder.
inline std::string releaseZip(const std::string& tocVersion, bool world = false) {
  std::vector<ZipEntry> entries{{"Quillmark/Quillmark.toc", "## Version: " + tocVersion + "\n"},
                                {"Quillmark/Core.lua", "core " + tocVersion}};
  if (world) entries.push_back({"Quillmark_World/Zones.lua", "zones"});
  return buildZip(entries);
}

class AddonUpdaterTest : public ::testing::Test {
 protected:
  // The release answer for `bytes`; tests change its fields to make defects.
  nlohmann::json releaseOf(const std::string& version, const std::string& bytes) {
    return {{"version", version},
            {"url", "api/addon/files/q.zip"},
            {"size", bytes.size()},
            {"sha256", sha256Hex(bytes)}};
  }

  // Queues one answer for the latest query and one for the zip download; a check that downloads
  // consumes both.
  void serve(const nlohmann::json& release, const std::string& bytes) {
    script.answer("GET", std::string(kServiceRoot) + "api/addon/latest", 200, release.dump());
    script.answer("GET", std::string(kServiceRoot) + "api/addon/files/q.zip", 200, bytes);
  }

  void installed(const std::string& version) {
    fs.addFile(std::string(kAddOns) + "/Quillmark/Quillmark.toc", "## Version: " + version + "\n");
  }

  // Runs one check to completion on the virtual loop.
  void check() { runTask(loop, updater.check()); }

  const AddonStatus& status() { return updater.status().value(); }

  VirtualLoop loop;
  FakeFileSystem fs;
  ScriptedFetch script;
  ServiceApi api{kServiceRoot, script.fetch(),
                 [] { return readyTask(std::optional<std::string>()); },
                 [] { return ClientInfo{}; }};
  FakeGameProbe probe;
  std::vector<std::string> gated;  // errorText of each failure handed to the gate
  // When true, the gate reports the failure as handled, and the status shows the service's own
  // message instead of the wrapped one.
  bool gateTakesOver = false;
  // Read by the folder hook at each check; reset it to test a missing game folder, or point it
  // elsewhere.
  std::optional<std::string> folder = kGameFolder;
  // Install time handed to the updater; gameWrote stamps are compared against it.
  std::int64_t clock = 1000;
  bool wantsWorld = false;
  // Any game other than forever adds ?game= to the latest query and must also appear in the
  // release url.
  std::string game = "forever";
  // Each hook reads the fields above at call time, so a test changes behaviour by assigning them
  // before check().
  AddonUpdater updater{fs,
                       api,
                       probe,
                       [this](std::exception_ptr failure) {
                         gated.push_back(errorText(failure));
                         return readyTask(gateTakesOver);
                       },
                       [this] { return folder; },
                       [this] { return clock; },
                       [this] { return wantsWorld; },
                       [this] { return game; }};
};

}  // namespace quillmark::testing
