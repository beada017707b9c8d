/*
 * Checks the two text functions over AddonStatus. addonStatusText maps each state and its optional
 * fields to the sentence shown. worldMapLine picks the world-map line from the status plus whether
 * the data is wanted, changed or busy. Both tests are table-driven, with SCOPED_TRACE naming each
 * case.
 */
#include "ui/addon/addon_status_text.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// Builds a status with only the state and the versions set; every other field keeps the value of a
// default AddonStatus.
AddonStatus record(std::string state, std::optional<std::string> installed = {},
                   std::optional<std::string> latest = {}) {
  AddonStatus status;
  status.state = std::move(state);
  status.installed = std::move(installed);
  status.latest = std::move(latest);
  return status;
}

TEST(AddonStatusText, EachStateWithAndWithoutItsFields) {
  AddonStatus failed = record("error");
  failed.message = "disk full";
  AddonStatus installedNow = record("up-to-date", "1.2", "1.2");
  installedNow.notice = "Addon installed (v1.2).";
  struct Case {
    AddonStatus status;
    std::string text;
  };
  // With both versions, updating reads as an update; with only latest, as an install with its
  // version; with neither, as a plain install. A message replaces error's default text, and a
  // notice replaces the up-to-date sentence.
  const Case cases[] = {
      {record("unknown"), "The addon is checked as soon as your game folder is set."},
      {record("checking"), "Checking for a new version of the addon\u2026"},
      {record("updating", "1.0", "1.2"), "Updating the addon to v1.2\u2026"},
      {record("updating", std::nullopt, "1.2"), "Installing the addon (v1.2)\u2026"},
      {record("updating"), "Installing the addon\u2026"},
      {record("waiting-for-game", "1.0", "1.2"), "Waiting for WoW to close to install v1.2."},
      {record("developer"), "This is a developer copy of the addon, so the app leaves it alone."},
      {failed, "disk full"},
      {record("error"), "The addon could not be updated. The app tries again later."},
      {installedNow, "Addon installed (v1.2)."},
      {record("up-to-date", "1.2"), "Addon is up to date (v1.2)."},
      {record("up-to-date"), "Addon is up to date."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(addonStatusText(c.status), c.text);
  }
}

TEST(WorldMapLine, FirstMatchingRule) {
  // Sets world and progress on a copy of the status.
  auto with = [](AddonStatus status, std::optional<bool> world,
                 std::optional<AddonProgress> progress = {}) {
    status.world = world;
    status.progress = progress;
    return status;
  };
  // wanted, changed and busy are passed as the last three arguments of worldMapLine. An empty
  // `line` means no line is shown.
  struct Case {
    std::string name;
    AddonStatus status;
    bool wanted;
    bool changed;
    bool busy;
    std::optional<WorldMapLine> line;
  };
  // The first matching rule wins, so busy shows Checking even with the world installed. A download
  // shows a percent when the total is known (250 of 1000 gives 25) and otherwise megabytes
  // (1572864 bytes gives 1.5 MB). With up-to-date and world false, changed gives Removed, wanted
  // gives the no-data line, and neither gives nothing.
  const Case cases[] = {
      {"download with total", with(record("updating"), false, AddonProgress{250, 1000}), true, false,
       false, WorldMapLine{"working", "Downloading the world map data\u2026 25%", 25}},
      {"download without total", with(record("updating"), false, AddonProgress{1572864, {}}), true,
       false, false, WorldMapLine{"working", "Downloading the world map data\u2026 1.5 MB", {}}},
      {"installing", with(record("updating"), false), true, false, false,
       WorldMapLine{"working", "Installing the world map data\u2026", {}}},
      {"removing", with(record("updating"), true), false, false, false,
       WorldMapLine{"working", "Removing the world map data\u2026", {}}},
      {"updating, nothing to do", with(record("updating"), false), false, false, false, {}},
      {"busy", with(record("up-to-date"), true), true, true, true,
       WorldMapLine{"working", "Checking\u2026", {}}},
      {"checking a change", with(record("checking"), false), true, false, false,
       WorldMapLine{"working", "Checking\u2026", {}}},
      {"unknown world", with(record("up-to-date"), {}), true, false, false, {}},
      {"installed", with(record("up-to-date"), true), true, false, false,
       WorldMapLine{"done", "Installed.", {}}},
      {"removed by the user", with(record("up-to-date"), false), false, true, false,
       WorldMapLine{"done", "Removed.", {}}},
      {"never wanted", with(record("up-to-date"), false), false, false, false, {}},
      {"error", with(record("error"), false), true, false, false,
       WorldMapLine{"error", "The world map data could not be changed. The app tries again later.", {}}},
      {"waiting", with(record("waiting-for-game"), true), false, false, false,
       WorldMapLine{"muted", "Waiting for WoW to close.", {}}},
      {"developer", with(record("developer"), false), true, false, false,
       WorldMapLine{"muted", "Developer copy: the app leaves the addon folders alone.", {}}},
      {"release without it", with(record("up-to-date"), false), true, false, false,
       WorldMapLine{"muted", "This addon release has no world map data yet.", {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(worldMapLine(c.status, c.wanted, c.changed, c.busy), c.line);
  }
}

}  // namespace
}  // namespace quillmark
