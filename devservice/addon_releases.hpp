// The addon's releases, one per game ("forever", "classic"): a real zip with the
// addon's folders and a .toc whose version line matches, announced with its
// size and SHA-256. A release may carry one deliberate defect, so that each of
// the program's archive checks can be seen to refuse it:
//
//   checksum        the announced sha256 is not the archive's
//   size            the announced size is one byte more than the archive
//   toc-version     Quillmark.toc names another version
//   foreign-folder  a top folder that is not one of the addon's
//   unsafe-path     an entry whose name climbs out with ".."
//   no-toc          the Quillmark folder has no Quillmark.toc
//   not-zip         the download is not a zip at all
//   no-game         the release url lacks its game= query
//
// Not thread-safe: the service state's lock guards it.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace quillmark::devservice {

struct AddonRelease {
  std::string game;
  std::string version;
  bool world = true;    // carries the Quillmark_World folder
  std::string defect;   // empty, or one of the names above
  std::string archive;  // the bytes served
};

bool isGame(const std::string& game);
bool isAddonDefect(const std::string& defect);

// Builds the release; throws std::invalid_argument for an unknown game or defect.
AddonRelease makeAddonRelease(const std::string& game, const std::string& version, bool world,
                              const std::string& defect);

// The answer of api/addon/latest; `root` is the service root the url is built on.
nlohmann::json releaseAnswer(const AddonRelease& release, const std::string& root);

class AddonReleases {
 public:
  // Starts with version 1.0.0 of each game; classic's comes without world map data.
  AddonReleases();

  void publish(AddonRelease release);
  const AddonRelease* latest(const std::string& game) const;
  // The archive at the download path's version, when that is the latest one.
  const AddonRelease* download(const std::string& game, const std::string& version) const;

  nlohmann::json toJson() const;
  void loadJson(const nlohmann::json& saved);

 private:
  std::map<std::string, AddonRelease> latest_;
};

}  // namespace quillmark::devservice
