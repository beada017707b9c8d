// FolderChoice: the game folders the user chose and the addons of the other
// games. One chosen folder is the primary one (the first WoW: Forever folder,
// else the first): its saved data is recorded when it holds WoW: Forever, and
// the core's own updater keeps its addon current. Every other game's folder,
// chosen or found beside the primary one in the install root, gets an addon
// updater of its own, whose status the screens see through `others`.
//
// The choice is stored under "client" and "extraFolders" before the cells
// change, so a failed store changes nothing. A stored Forever primary is moved
// to the game's own Forever folder beside it once per start.
//
// An updater of another game lives while the folder is listed; one that leaves
// the list, or every one at dispose(), is disposed and let go, and is destroyed
// once its running check has ended, however that check began. Loop thread only;
// the ports and the operations of the context must outlive the choice, and the
// choice its tasks.
#pragma once

#include "ui/addon/addon_status.hpp"
#include "ui/addon/addon_updater.hpp"
#include "ui/async/task.hpp"
#include "ui/async/value_cell.hpp"
#include "ui/game/folder_candidate.hpp"
#include "ui/game/folder_record.hpp"
#include "ui/game/games.hpp"
#include "ui/ports/file_system_port.hpp"
#include "ui/ports/game_process_probe.hpp"
#include "ui/ports/settings_store.hpp"
#include "ui/service/service_api.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

// Another game's folder as the screens show it: the record and the current
// status of its addon updater.
struct OtherGame {
  FolderRecord record;
  AddonStatus status;

  friend bool operator==(const OtherGame&, const OtherGame&) = default;
};

// What the core lets the folder choice do.
struct FolderChoiceContext {
  // Begins work on the primary folder (the core's folder start).
  std::function<Task<void>()> startFolder;
  // The addon check of the primary folder's updater.
  std::function<Task<void>()> checkPrimary;
  // Whether the addon's world map data is wanted; without it, never.
  std::function<bool()> wantsWorld;
};

class FolderChoice {
 public:
  using Clock = std::function<std::int64_t()>;

  // The file port, service client, game probe and error gate are those the
  // other games' updaters are made with, with `now` as their clock (without
  // one, the loop's wall clock).
  FolderChoice(FileSystemPort& fs, SettingsStore& store, const ServiceApi& api,
               GameProcessProbe& game, ErrorGate gate, FolderChoiceContext context,
               Clock now = {});
  FolderChoice(const FolderChoice&) = delete;
  FolderChoice& operator=(const FolderChoice&) = delete;
  ~FolderChoice();

  ValueCell<std::optional<FolderRecord>>& folder() { return folder_; }
  ValueCell<std::vector<FolderRecord>>& extraFolders() { return extraFolders_; }
  ValueCell<std::vector<OtherGame>>& others() { return others_; }
  // A stored primary folder that may no longer be read, for the user to choose
  // again; none once a choice has been stored.
  ValueCell<std::optional<FolderRecord>>& toChooseAgain() { return toChooseAgain_; }

  // The primary folder's path, or none.
  std::optional<std::string> folderPath() const;
  // The primary folder's game; Forever without a primary folder.
  Game game() const;
  // Whether the primary folder's saved data is watched and uploaded.
  bool records() const { return game() == Game::Forever; }
  // The primary folder followed by the extra ones; empty without a primary.
  std::vector<FolderRecord> folders() const;

  // Sets `folder` from the stored "client", and `extraFolders` from the stored
  // list when there is a primary folder (else empty, the list unread). Fails
  // when the settings store does.
  Task<void> load();

  // The host refuses the primary folder (its grant is gone): it goes to
  // `toChooseAgain`, and the run goes on without a chosen folder. What is stored
  // stays until the user chooses again.
  void chooseAgain();

  // Stores the chosen folders and starts the primary one; completes once it
  // has started. An empty list does nothing.
  Task<void> useFolders(std::vector<FolderCandidate> candidates);
  Task<void> useFolder(FolderCandidate candidate);
  // Moves a Forever primary folder to the game's own Forever folder beside it,
  // when there is one. Never fails: a failed listing or store moves nothing.
  Task<void> moveToLaunchedForever();
  // The primary check and the other games' work, side by side; nothing
  // without a primary folder.
  Task<void> installAddon();
  // Lists the other games' folders (the extra ones, then those of another
  // game found beside the primary folder) and checks each one's addon.
  Task<void> installOtherGames();
  // Keeps one updater per listed folder: new ones are made, those not listed
  // any more disposed. An updater that stays keeps the game it was made with.
  void setOthers(std::vector<FolderRecord> records);
  // Sets `others` from the listed folders and their updaters' statuses.
  void publishOthers();

  // Disposes every other game's updater and ends their subscriptions; no
  // updater is made after it.
  void dispose();

 private:
  struct Other {
    std::shared_ptr<AddonUpdater> updater;
    Subscription statusSubscription;
  };

  Task<void> store(FolderRecord primary, std::vector<FolderRecord> extras);
  static Task<void> checkHeld(std::shared_ptr<AddonUpdater> updater);
  // Disposes an updater that leaves and lets it go once its run has ended.
  static void retire(std::shared_ptr<AddonUpdater> updater);

  FileSystemPort& fs_;
  SettingsStore& store_;
  const ServiceApi& api_;
  GameProcessProbe& game_;
  ErrorGate gate_;
  FolderChoiceContext context_;
  Clock now_;

  ValueCell<std::optional<FolderRecord>> folder_;
  ValueCell<std::vector<FolderRecord>> extraFolders_;
  ValueCell<std::vector<OtherGame>> others_;
  ValueCell<std::optional<FolderRecord>> toChooseAgain_;
  std::vector<FolderRecord> otherFolders_;
  std::map<std::string, Other> otherUpdaters_;  // by the record's path
  bool disposed_ = false;
};

}  // namespace quillmark
