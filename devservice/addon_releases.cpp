/*
 * Builds the dev service's addon release archives in memory and keeps the latest release of each
 * game. makeAddonRelease checks the game, defect and version, then packs a zip through the test
 * zip builder. releaseAnswer announces a release with its download URL, size and SHA-256, bending
 * one of them when the release's defect asks for it. AddonReleases holds one release per game,
 * each publish replacing the previous one. It saves only each release's parameters and rebuilds
 * the archive on load.
 */
#include "devservice/addon_releases.hpp"

#include "tests/support/zip_builder.hpp"
#include "ui/text/coding.hpp"
#include "ui/text/url.hpp"

#include <array>
#include <stdexcept>

namespace quillmark::devservice {
namespace {

// The defect names accepted besides the empty one; isAddonDefect compares against exactly this
// list.
constexpr std::array<const char*, 8> kDefects = {
    "checksum", "size", "toc-version", "foreign-folder", "unsafe-path", "no-toc", "not-zip",
    "no-game"};

std::string tocText(const std::string& game, const std::string& title, const std::string& version) {
  // The interface number is picked by game alone, any game other than "classic" getting the
  // second. The .toc ends by listing the title's own .lua file; for example, title "Quillmark"
  // lists "Quillmark.lua".
  return "## Interface: " + std::string(game == "classic" ? "11505" : "11507") + "\n"
         "## Title: " + title + "\n"
         "## Version: " + version + "\n"
         "## Author: Quillmark\n"
         "## SavedVariables: QuillmarkDB\n"
         "## SavedVariablesPerCharacter: QuillmarkCharDB\n" +
         title + ".lua\n";
}

std::string archiveOf(const std::string& game, const std::string& version, bool world,
                      const std::string& defect) {
  // A not-zip release is plain text with no zip structure at all.
  if (defect == "not-zip") return "This is not a zip archive.\n";
  // Only Quillmark.toc gets the altered version, while the world folder's .toc keeps the real one.
  // For example, "1.0.0-other" stands against "1.0.0".
  std::string tocVersion = defect == "toc-version" ? version + "-other" : version;
  using testing::ZipEntry;
  // Folder entries carry empty content, and the Quillmark folder always comes first.
  std::vector<ZipEntry> entries = {{"Quillmark/", ""}};
  if (defect != "no-toc") {
    entries.push_back({"Quillmark/Quillmark.toc", tocText(game, "Quillmark", tocVersion)});
  }
  entries.push_back({"Quillmark/Quillmark.lua",
                     "-- Quillmark " + version + "\nQuillmarkDB = QuillmarkDB or {}\n"});
  entries.push_back(
      {"Quillmark/Locales/enUS.lua", "QuillmarkLocale = { title = \"Quillmark\" }\n"});
  if (world) {
    entries.push_back({"Quillmark_World/", ""});
    entries.push_back({"Quillmark_World/Quillmark_World.toc",
                       tocText(game, "Quillmark_World", version)});
    entries.push_back({"Quillmark_World/Quillmark_World.lua", "QuillmarkWorld = { zones = {} }\n"});
  }
  if (defect == "foreign-folder") entries.push_back({"Elsewhere/readme.txt", "not the addon\n"});
  // The entry starts inside the Quillmark folder and climbs to the archive root through "..".
  if (defect == "unsafe-path") entries.push_back({"Quillmark/../evil.lua", "os.exit()\n"});
  // Release archives are packed with every file deflated.
  for (ZipEntry& entry : entries) entry.method = testing::ZipMethod::Deflate;
  return testing::buildZip(entries);
}

}  // namespace

bool isGame(const std::string& game) { return game == "forever" || game == "classic"; }

bool isAddonDefect(const std::string& defect) {
  // An empty defect stands for a sound release.
  if (defect.empty()) return true;
  for (const char* name : kDefects) {
    if (defect == name) return true;
  }
  return false;
}

AddonRelease makeAddonRelease(const std::string& game, const std::string& version, bool world,
                              const std::string& defect) {
  if (!isGame(game)) throw std::invalid_argument("Unknown game: " + game);
  if (!isAddonDefect(defect)) throw std::invalid_argument("Unknown release defect: " + defect);
  // Checked after game and defect, so an unknown game is the error reported when several inputs
  // are wrong.
  if (version.empty()) throw std::invalid_argument("A release needs a version.");
  return AddonRelease{game, version, world, defect, archiveOf(game, version, world, defect)};
}

nlohmann::json releaseAnswer(const AddonRelease& release, const std::string& root) {
  std::vector<std::pair<std::string, std::string>> query;
  // A no-game release leaves game= out of the url; version= is always present.
  if (release.defect != "no-game") query.emplace_back("game", release.game);
  query.emplace_back("version", release.version);
  std::string sha = sha256Hex(release.archive);
  // The checksum is taken over the archive plus one extra byte, so it is the hash of other bytes
  // than those served.
  if (release.defect == "checksum") sha = sha256Hex(release.archive + "x");
  // The size defect adds exactly one byte; a 500-byte archive is announced as 501.
  std::size_t size = release.archive.size() + (release.defect == "size" ? 1 : 0);
  return {{"version", release.version},
          {"url", root + "api/addon/download?" + formEncode(query)},
          {"size", size},
          {"sha256", sha}};
}

AddonReleases::AddonReleases() {
  publish(makeAddonRelease("forever", "1.0.0", true, ""));
  publish(makeAddonRelease("classic", "1.0.0", false, ""));
}

void AddonReleases::publish(AddonRelease release) {
  // The game is copied first because `release` is moved into the map on the next line.
  std::string game = release.game;
  latest_[game] = std::move(release);
}

const AddonRelease* AddonReleases::latest(const std::string& game) const {
  auto it = latest_.find(game);
  return it == latest_.end() ? nullptr : &it->second;
}

const AddonRelease* AddonReleases::download(const std::string& game,
                                            const std::string& version) const {
  const AddonRelease* release = latest(game);
  // Only the latest version of a game can be downloaded. An older version gives nullptr, as does a
  // game with no release.
  return release != nullptr && release->version == version ? release : nullptr;
}

nlohmann::json AddonReleases::toJson() const {
  // Holds parameters only; the archive bytes are rebuilt when loadJson calls makeAddonRelease.
  nlohmann::json saved = nlohmann::json::array();
  for (const auto& [game, release] : latest_) {
    saved.push_back({{"game", game}, {"version", release.version}, {"world", release.world},
                     {"defect", release.defect}});
  }
  return saved;
}

void AddonReleases::loadJson(const nlohmann::json& saved) {
  for (const auto& item : saved) {
    // Rebuilding through makeAddonRelease rechecks every saved entry, so an unknown game or
    // defect, or an empty version, throws. A missing world defaults to true and a missing defect
    // to none.
    publish(makeAddonRelease(item.at("game"), item.at("version"), item.value("world", true),
                             item.value("defect", "")));
  }
}

}  // namespace quillmark::devservice
