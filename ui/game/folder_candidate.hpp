// FolderCandidate: what detection found out about one flavor folder of the
// game's install root (a folder such as "_classic_era_"), and the rules that
// tell from it which game the folder holds. Plain data; the rules are pure.
#pragma once

#include "ui/game/games.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

// How sure detection is that the folder holds WoW: Forever.
enum class Verdict { Yes, Likely, No, Unknown };

struct FolderCandidate {
  std::string path{};        // the flavor folder, as joined from its root and name
  std::string folderName{};  // the base name of `path`, letter case as found
  std::optional<std::string> flavor{};        // the product code from ".flavor.info"
  std::optional<std::string> buildVersion{};  // that product's version in ".build.info"
  Verdict verdict = Verdict::Unknown;
  std::string reason{};  // one sentence for the user
  // The game project that the addon's saved data named, when one did.
  std::optional<double> project{};

  friend bool operator==(const FolderCandidate&, const FolderCandidate&) = default;
};

// A build of WoW: Forever: "1.6", one digit and a point ("1.63.0.123").
bool isForeverBuild(std::string_view build);

// A build of WoW Classic Era: "1.15." and more.
bool isClassicEraBuild(std::string_view build);

// The game's own Forever folder: flavor "wowf" or the folder "_forever_" in any
// letter case. Reads only `flavor` and `folderName`.
bool isForeverOwnFolder(const FolderCandidate& candidate);

// A Classic Era folder by its name ("_classic_era_" in any letter case) or by
// its flavor ("wow_classic_era"), whatever its build.
bool isClassicEraFolder(const FolderCandidate& candidate);

// The game the candidate holds, as far as detection can tell: Forever for a
// `yes` or `likely` verdict; else the game of the project its saved data
// named; else Classic for a Classic Era folder whose build is unknown or a
// Classic Era build; else none.
std::optional<Game> gameOfFolder(const FolderCandidate& candidate);

}  // namespace quillmark
