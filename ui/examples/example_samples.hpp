// The sample pieces the example screens are made of: the detected folders,
// the chosen folder records, the user, the upload statuses and the addon and
// app-update statuses that most scenarios share. Names are made up.
#pragma once

#include "ui/addon/addon_status.hpp"
#include "ui/game/folder_candidate.hpp"
#include "ui/game/folder_choice.hpp"
#include "ui/game/folder_record.hpp"
#include "ui/savedvars/owner.hpp"
#include "ui/service/account_state.hpp"
#include "ui/shell/app_update_status.hpp"
#include "ui/upload/upload_record.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quillmark::examples {

// Times in the snapshots: minutes before the page loaded.
class ExampleClock {
 public:
  explicit ExampleClock(std::int64_t pageLoadMs) : pageLoadMs_(pageLoadMs) {}
  std::string minutesAgo(int minutes) const;

 private:
  std::int64_t pageLoadMs_;
};

// The three flavor folders under the first default install root.
FolderCandidate foreverCandidate();
FolderCandidate anniversaryCandidate();
FolderCandidate classicEraCandidate();

FolderRecord foreverRecord();
FolderRecord classicEraRecord();
// The Classic Era folder as a further game, its addon up to date.
OtherGame classicEraGame();

AccountUser sampleUser();

OwnerRecord accountOwner();
OwnerRecord characterOwner(CharacterRecord character);
// A character on the sample realm.
CharacterRecord character(std::string name, std::optional<std::string> classToken = std::nullopt,
                          std::optional<double> level = std::nullopt,
                          std::optional<std::string> spec = std::nullopt);
NotPlayedEntry notPlayed(const CharacterRecord& who, std::string at);

UploadStatus emptyUploads();
UploadStatus usualUploads(const ExampleClock& clock);

AddonStatus addonStatus(std::string state, std::optional<std::string> installed = std::nullopt,
                        std::optional<std::string> latest = std::nullopt);
// Up to date at the current release.
AddonStatus usualAddon();

// What the app-update scenarios start from: the app at "0.1.1", "0.1.2" found,
// automatic updates on.
AppUpdateStatus appUpdate(AppUpdateState state);

}  // namespace quillmark::examples
