/*
 * Holds the user's chosen game folders in value cells and keeps one shared AddonUpdater per folder
 * of another game. load reads the stored records. useFolders stores new ones, then sets the cells
 * and starts the primary through the context. installOtherGames gathers the extra folders and the
 * sibling folders of other games, and setOthers makes or retires updaters to match, publishing
 * their statuses into others. disposed_ stops new updaters from being made once dispose has run.
 */
#include "ui/game/folder_choice.hpp"

#include "ui/async/when_all.hpp"
#include "ui/game/candidate_selection.hpp"
#include "ui/game/flavor_folders.hpp"
#include "ui/game/folder_record_json.hpp"
#include "ui/text/paths.hpp"
#include "ui/text/text_case.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace quillmark {

namespace {

FolderRecord recordOf(const FolderCandidate& candidate, Game game) {
  return FolderRecord{candidate.path, candidate.folderName, candidate.buildVersion, game};
}

}  // namespace

FolderChoice::FolderChoice(FileSystemPort& fs, SettingsStore& store, const ServiceApi& api,
                           GameProcessProbe& game, ErrorGate gate, FolderChoiceContext context,
                           Clock now)
    : fs_(fs),
      store_(store),
      api_(api),
      game_(game),
      gate_(std::move(gate)),
      context_(std::move(context)),
      now_(std::move(now)) {}

FolderChoice::~FolderChoice() { dispose(); }

std::optional<std::string> FolderChoice::folderPath() const {
  const std::optional<FolderRecord>& primary = folder_.value();
  if (!primary) return std::nullopt;
  return primary->path;
}

Game FolderChoice::game() const {
  const std::optional<FolderRecord>& primary = folder_.value();
  return primary ? primary->game : Game::Forever;
}

std::vector<FolderRecord> FolderChoice::folders() const {
  std::vector<FolderRecord> all;
  if (!folder_.value()) return all;
  all.push_back(*folder_.value());
  all.insert(all.end(), extraFolders_.value().begin(), extraFolders_.value().end());
  return all;
}

// folder_ is set before the extras are read, so a failing second read leaves the primary set and
// the extras unchanged.
Task<void> FolderChoice::load() {
  std::optional<nlohmann::json> client = co_await store_.get(kClientKey);
  std::optional<FolderRecord> primary;
  if (client) primary = folderRecordFromJson(*client);
  folder_.set(primary);
  std::vector<FolderRecord> extras;
  if (primary) {
    std::optional<nlohmann::json> stored = co_await store_.get(kExtraFoldersKey);
    if (stored) extras = folderListFromJson(*stored);
  }
  extraFolders_.set(std::move(extras));
}

void FolderChoice::chooseAgain() {
  // Taken from the primary as it still is, before folder_ is cleared.
  toChooseAgain_.set(folder_.value());
  extraFolders_.set({});
  folder_.set(std::nullopt);
}

Task<void> FolderChoice::useFolders(std::vector<FolderCandidate> candidates) {
  if (candidates.empty()) co_return;
  std::vector<FolderRecord> records;
  for (const FolderCandidate& candidate : candidates) {
    records.push_back(recordOf(candidate, gameOfChoice(candidate)));
  }
  // The primary is the first Forever record, else the first record. For example, [Classic A,
  // Forever B, Classic C] stores B as the client and [A, C] as the extras, in that order.
  auto first = std::find_if(records.begin(), records.end(),
                            [](const FolderRecord& record) { return record.game == Game::Forever; });
  if (first == records.end()) first = records.begin();
  FolderRecord primary = *first;
  records.erase(first);

  // The cells change only after both stores have completed.
  nlohmann::json client = folderRecordJson(primary);
  co_await store_.set(kClientKey, std::move(client));
  nlohmann::json extras = folderListJson(records);
  co_await store_.set(kExtraFoldersKey, std::move(extras));
  extraFolders_.set(std::move(records));
  folder_.set(std::move(primary));
  toChooseAgain_.set(std::nullopt);
  // Runs after the cells hold the new primary.
  co_await context_.startFolder();
}

Task<void> FolderChoice::useFolder(FolderCandidate candidate) {
  std::vector<FolderCandidate> one{std::move(candidate)};
  co_await useFolders(std::move(one));
}

Task<void> FolderChoice::moveToLaunchedForever() {
  std::optional<FolderRecord> primary = folder_.value();
  // Only a Forever primary not already named "_forever_" (in any letter case) is moved. Its
  // siblings are listed in the primary's parent folder.
  if (!primary || primary->game != Game::Forever || toLowerText(primary->folderName) == "_forever_") {
    co_return;
  }
  std::vector<FolderCandidate> siblings;
  try {
    siblings = co_await listFlavorFolders(fs_, parentPath(primary->path));
  } catch (...) {
    co_return;
  }
  // The first sibling that is the own Forever folder. The new record takes its path, name and
  // build from that sibling; the extras stay untouched.
  auto own = std::find_if(siblings.begin(), siblings.end(), isForeverOwnFolder);
  if (own == siblings.end()) co_return;
  FolderRecord moved = recordOf(*own, Game::Forever);
  nlohmann::json client = folderRecordJson(moved);
  try {
    co_await store_.set(kClientKey, std::move(client));
  } catch (...) {
    co_return;  // stays where it was, and is tried again at the next start
  }
  folder_.set(std::move(moved));
}

Task<void> FolderChoice::installAddon() {
  if (!folder_.value()) co_return;
  std::vector<Task<void>> both;
  // The two tasks run together under whenAll, so the primary check does not wait for the other
  // games.
  both.push_back(context_.checkPrimary());
  both.push_back(installOtherGames());
  co_await whenAll(std::move(both));
}

Task<void> FolderChoice::installOtherGames() {
  std::optional<FolderRecord> primary = folder_.value();
  if (!primary) co_return;
  const Game primaryGame = primary->game;
  // The set is keyed by pathKey and seeded with the primary, so the primary never joins the others
  // and paths that pathKey maps alike count once.
  std::set<std::string> seen{pathKey(primary->path)};
  std::vector<FolderRecord> list;
  auto add = [&](FolderRecord record) {
    if (seen.insert(pathKey(record.path)).second) list.push_back(std::move(record));
  };
  // Extras are added first, so a sibling with the same key keeps the extra's record and game.
  for (const FolderRecord& extra : extraFolders_.value()) add(extra);

  std::vector<FolderCandidate> siblings;
  try {
    siblings = co_await listFlavorFolders(fs_, parentPath(primary->path));
  } catch (...) {
    siblings.clear();  // the extra folders alone make the list
  }
  // dispose may have run during the listing; in that case no updaters are made.
  if (disposed_) co_return;
  for (const FolderCandidate& candidate : siblings) {
    std::optional<Game> game = gameOfFolder(candidate);
    // Siblings of the primary's own game, and those whose game is unknown, are left out. For
    // example, beside a Forever primary, a Classic Era folder is added as Classic.
    if (game && *game != primaryGame) add(recordOf(candidate, *game));
  }

  setOthers(list);
  std::vector<Task<void>> checks;
  for (const FolderRecord& record : list) {
    // setOthers has just made an updater for every listed path, with no await between, so at()
    // finds each one. checkHeld holds its own pointer for the wait.
    checks.push_back(checkHeld(otherUpdaters_.at(record.path).updater));
  }
  co_await whenAll(std::move(checks));
}

Task<void> FolderChoice::checkHeld(std::shared_ptr<AddonUpdater> updater) {
  // The updater's run uses it until its end, also after it left the list.
  co_await updater->check();
}

void FolderChoice::retire(std::shared_ptr<AddonUpdater> updater) {
  updater->dispose();
  // Its run in progress, if any, ends first; then the updater goes.
  checkHeld(std::move(updater)).detach();
}

void FolderChoice::setOthers(std::vector<FolderRecord> records) {
  if (disposed_) return;
  // Updaters are matched by exact path, not by pathKey.
  for (auto it = otherUpdaters_.begin(); it != otherUpdaters_.end();) {
    const std::string& path = it->first;
    bool listed = std::any_of(records.begin(), records.end(),
                              [&](const FolderRecord& record) { return record.path == path; });
    if (listed) {
      ++it;
      continue;
    }
    // The pointer is moved out to retire, and then the entry is erased together with its status
    // subscription.
    retire(std::move(it->second.updater));
    it = otherUpdaters_.erase(it);
  }
  otherFolders_ = std::move(records);
  for (const FolderRecord& record : otherFolders_) {
    if (otherUpdaters_.contains(record.path)) continue;
    auto updater = std::make_shared<AddonUpdater>(
        fs_, api_, game_, gate_, [path = record.path] { return std::optional<std::string>(path); },
        now_, context_.wantsWorld, [key = std::string(gameKey(record.game))] { return key; });
    Other& other = otherUpdaters_[record.path];
    other.updater = updater;
    // The callback captures this. It lives in the map entry and ends when that entry is erased or
    // cleared.
    other.statusSubscription = updater->status().subscribe([this](const AddonStatus&) { publishOthers(); });
  }
  // Publishes even when no updater changed, so others always reflects the new list.
  publishOthers();
}

void FolderChoice::publishOthers() {
  std::vector<OtherGame> entries;
  for (const FolderRecord& record : otherFolders_) {
    auto found = otherUpdaters_.find(record.path);
    if (found == otherUpdaters_.end()) continue;
    entries.push_back({record, found->second.updater->status().value()});
  }
  others_.set(std::move(entries));
}

void FolderChoice::dispose() {
  disposed_ = true;
  // Also runs from the destructor; a second call finds the map empty.
  for (auto& [path, other] : otherUpdaters_) retire(std::move(other.updater));
  otherUpdaters_.clear();
}

}  // namespace quillmark
