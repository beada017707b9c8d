// AddonUpdater: keeps the Quillmark addon in one game folder at the service's
// latest release for that folder's game. A check asks the service, downloads a
// newer release (or the same one when the world map data is not as wanted),
// verifies it, stages it beside AddOns and swaps it in, waiting while the game
// runs with a legacy install. Developer copies (linked addon folders) are left
// alone. Checks are coalesced: callers during a run share it. Every failure
// ends the run in state "error"; nothing in AddOns changes before every check
// has passed. A release is staged for one game folder: when the folder has
// changed by the next run, the run drops it with its staging folder and starts
// afresh. Loop thread only; the ports must outlive the updater, and the updater
// its run (after dispose() too, until check() completes).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/addon/addon_status.hpp"
#include "ui/addon/release_zip.hpp"
#include "ui/async/loop.hpp"
#include "ui/async/shared.hpp"
#include "ui/async/task.hpp"
#include "ui/async/value_cell.hpp"
#include "ui/ports/file_system_port.hpp"
#include "ui/ports/game_process_probe.hpp"
#include "ui/service/service_api.hpp"

namespace quillmark {

// Takes over a failed service call (the account's handleError): true when it
// did, for a 401 or 403.
using ErrorGate = std::function<Task<bool>(std::exception_ptr failure)>;

inline constexpr std::int64_t kGameRecheckMs = 60000;
inline constexpr const char* kReloadAdvice = "Type /reload in WoW (or restart the game) to load it.";
inline constexpr const char* kMaybeReloadAdvice =
    "If WoW is open, type /reload (or restart the game) to load it.";

struct AddonNotice {
  std::string text;
  std::optional<std::string> advice;
};

// The text, a blank and the advice, or the text alone.
std::string noticeText(const AddonNotice& notice);

class AddonUpdater {
 public:
  AddonUpdater(FileSystemPort& fs, const ServiceApi& api, GameProcessProbe& game, ErrorGate gate,
               std::function<std::optional<std::string>()> clientDir,
               std::function<std::int64_t()> now = {}, std::function<bool()> wantsWorld = {},
               std::function<std::string()> packageGame = {});
  AddonUpdater(const AddonUpdater&) = delete;
  AddonUpdater& operator=(const AddonUpdater&) = delete;
  ~AddonUpdater();

  ValueCell<AddonStatus>& status() { return status_; }

  // Completes when the run in progress, or a new one, has ended. After
  // dispose() it starts no run: it completes when the one in progress has.
  Task<void> check();

  Task<std::optional<std::string>> installedVersion();
  Task<bool> worldAsWanted(std::string gameFolder, std::string version);
  Task<bool> isDeveloperCopy();
  Task<bool> hasLegacyInstall(std::string gameFolder);
  Task<std::optional<std::string>> currentNotice();

  // The game wrote saved data at `ms`: a write after the install drops the
  // reload advice.
  void gameWrote(std::int64_t ms);
  // Ends the updater's work for good: the game wait's re-check stops, a run in
  // progress ends at its next step without changing AddOns or waiting for the
  // game, and no run starts again.
  void dispose();

 private:
  struct Staged {
    std::string gameFolder;  // where it was staged
    std::string version;
    std::vector<std::string> folders;
  };

  Task<void> run();
  // Forgets the staged release and removes its staging folder.
  Task<void> dropStaged();
  Task<void> checkAndUpdate(std::string folder, std::optional<std::string> installed);
  Task<nlohmann::json> queryRelease();
  Task<ReleaseContent> downloadRelease(const nlohmann::json& release, std::string version);
  Task<void> installWhenPossible(std::string folder, std::optional<std::string> installed);
  void waitForGame(std::optional<std::string> installed, std::string version);
  void reportProgress(std::int64_t received, std::optional<std::int64_t> total);
  // A fresh record of `fields`, with `world` from what the updater knows.
  void publish(AddonStatus fields);

  FileSystemPort& fs_;
  const ServiceApi& api_;
  GameProcessProbe& game_;
  ErrorGate gate_;
  std::function<std::optional<std::string>()> clientDir_;
  std::function<std::int64_t()> now_;
  std::function<bool()> wantsWorld_;
  std::function<std::string()> packageGame_;
  Loop& loop_;

  ValueCell<AddonStatus> status_;
  Shared<void> running_;
  std::optional<bool> worldThere_;
  std::optional<std::string> worldless_;
  std::optional<Staged> staged_;
  std::optional<AddonNotice> done_;
  std::optional<std::int64_t> installedAt_;
  std::optional<Loop::TimerId> gamePoll_;
  std::optional<std::int64_t> progressTotal_;
  bool disposed_ = false;
};

}  // namespace quillmark
