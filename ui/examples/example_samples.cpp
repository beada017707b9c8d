/*
 * Builds fixed sample values for the example screens: folder candidates and the records made from
 * them, an account user, upload owners and statuses, and addon and app-update statuses. Times are
 * ISO strings counted back from the page-load moment the ExampleClock holds, so "three minutes
 * ago" always means three minutes before the page loaded.
 */
#include "ui/examples/example_samples.hpp"

#include "ui/game/install_roots.hpp"
#include "ui/savedvars/character_labels.hpp"
#include "ui/text/iso_time.hpp"
#include "ui/text/paths.hpp"
#include "ui/upload/upload_queue.hpp"

#include <utility>

namespace quillmark::examples {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;
constexpr const char* kRealm = "Ashvale";

FolderCandidate candidate(const char* folderName, const char* flavor, const char* build, Verdict verdict,
                          const char* reason) {
  FolderCandidate found;
  // Every sample path is the first default Windows install root joined with the folder name,
  // whatever platform shows the example.
  found.path = joinPath(defaultInstallRoots("windows").front(), folderName);
  found.folderName = folderName;
  found.flavor = flavor;
  found.buildVersion = build;
  found.verdict = verdict;
  found.reason = reason;
  return found;
}

FolderRecord recordOf(const FolderCandidate& candidate, Game game) {
  return {candidate.path, candidate.folderName, candidate.buildVersion, game};
}

}  // namespace

// For example, minutesAgo(3) formats pageLoadMs_ minus 180000 ms.
std::string ExampleClock::minutesAgo(int minutes) const { return isoTime(pageLoadMs_ - minutes * kMinuteMs); }

FolderCandidate foreverCandidate() {
  FolderCandidate found = candidate("_classic_beta_", "wow_classic_beta", "1.60.1.70245", Verdict::Yes,
                                    "The addon\u2019s saved data says this is WoW: Forever.");
  // Only the Forever candidate carries the Forever project, which matches its Yes verdict.
  found.project = kForeverProject;
  return found;
}

FolderCandidate anniversaryCandidate() {
  return candidate("_anniversary_", "wow_anniversary", "1.15.8.62344", Verdict::No,
                   "This is the Anniversary realms, not WoW: Forever.");
}

FolderCandidate classicEraCandidate() {
  return candidate("_classic_era_", "wow_classic_era", "1.15.8.63829", Verdict::No,
                   "Build 1.15.8.63829 is a WoW Classic Era build.");
}

FolderRecord foreverRecord() { return recordOf(foreverCandidate(), Game::Forever); }
FolderRecord classicEraRecord() { return recordOf(classicEraCandidate(), Game::Classic); }

// The other game's addon shows as up to date, with its installed and latest versions equal.
OtherGame classicEraGame() { return {classicEraRecord(), addonStatus("up-to-date", "0.1.0", "0.1.0")}; }

AccountUser sampleUser() { return {"1", "Mirelle", "discord", std::nullopt}; }

OwnerRecord accountOwner() { return {OwnerKind::Account, "Account", std::nullopt}; }

OwnerRecord characterOwner(CharacterRecord character) {
  // The label is taken before the character is moved into the record.
  std::string label = characterLabel(character);
  return {OwnerKind::Character, std::move(label), std::move(character)};
}

CharacterRecord character(std::string name, std::optional<std::string> classToken, std::optional<double> level,
                          std::optional<std::string> spec) {
  // Every sample character is on the one sample realm.
  return {std::move(name), kRealm, std::move(classToken), level, std::move(spec)};
}

NotPlayedEntry notPlayed(const CharacterRecord& who, std::string at) {
  OwnerRecord owner = characterOwner(who);
  // The message comes from the upload queue itself, so the sample uses the queue's own wording for
  // that owner.
  std::string message = UploadQueue::notPlayedMessage(owner);
  return {std::move(owner), std::move(message), std::move(at)};
}

UploadStatus emptyUploads() { return {}; }

UploadStatus usualUploads(const ExampleClock& clock) {
  UploadStatus status;
  status.count = 14;
  // This matches the newest entry in recent, three minutes back.
  status.lastUploadAt = clock.minutesAgo(3);
  status.recent = {
      {accountOwner(), clock.minutesAgo(3), false},
      {characterOwner(character("Tamsin", "HUNTER", 23, "Beast Mastery")), clock.minutesAgo(3), false},
      {characterOwner(character("Orrin", "PALADIN", 12)), clock.minutesAgo(64), true},
  };
  status.notPlayed = {notPlayed(character("Brisa"), clock.minutesAgo(20))};
  return status;
}

AddonStatus addonStatus(std::string state, std::optional<std::string> installed, std::optional<std::string> latest) {
  AddonStatus status;
  status.state = std::move(state);
  status.installed = std::move(installed);
  status.latest = std::move(latest);
  return status;
}

AddonStatus usualAddon() { return addonStatus("up-to-date", "0.3.1", "0.3.1"); }

// Only the state varies; the versions and the automatic-update switch are fixed, so every sample
// shows an update from 0.1.1 to 0.1.2.
AppUpdateStatus appUpdate(AppUpdateState state) {
  AppUpdateStatus status;
  status.state = state;
  status.current = "0.1.1";
  status.latest = "0.1.2";
  status.autoUpdate = true;
  return status;
}

}  // namespace quillmark::examples
