/*
 * Runs one addon update per check. It reads the game folder from clientDir and notes whether the
 * world folder is there. It then leaves a developer copy alone, installs a release staged earlier,
 * or asks the service, downloads, verifies, stages and swaps. Each step publishes a fresh
 * AddonStatus through status_. Runs share the staged release, the version known to lack world
 * data, and the install notice, whose reload advice drops once the game is seen closed or writes
 * after the install. A running game with a legacy install defers the swap to a timer that starts a
 * new check.
 */
#include "ui/addon/addon_updater.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "ui/addon/addon_folders.hpp"
#include "ui/addon/addon_swap.hpp"
#include "ui/addon/toc_version.hpp"
#include "ui/async/error_text.hpp"
#include "ui/text/coding.hpp"
#include "ui/text/paths.hpp"
#include "ui/text/text_case.hpp"
#include "ui/text/url.hpp"
#include "ui/text/utf8_text.hpp"
#include "ui/text/versions.hpp"

namespace quillmark {

namespace {

// Without a known total, one progress report per this many bytes.
constexpr std::int64_t kUnsizedProgressStep = 262144;

std::string failedUpdateText(const std::exception_ptr& failure) {
  return "The addon update did not go through and nothing was changed: " + errorText(failure);
}

// Returns none for a non-object, a missing field or a non-string value, so callers treat all three
// alike.
std::optional<std::string> textField(const nlohmann::json& object, const char* name) {
  if (!object.is_object() || !object.contains(name) || !object.at(name).is_string()) {
    return std::nullopt;
  }
  return object.at(name).get<std::string>();
}

// The announced size, when the release gives one above 0.
std::optional<std::int64_t> announcedSize(const nlohmann::json& release) {
  if (!release.contains("size") || !release.at("size").is_number()) return std::nullopt;
  double size = release.at("size").get<double>();
  // `!(size > 0)` also refuses NaN. The 9e15 cap keeps the value exact in both double and int64,
  // so 1024.7 gives 1024.
  if (!(size > 0) || size > 9e15) return std::nullopt;
  return static_cast<std::int64_t>(size);
}

// The `game` parameter of the release's url; a relative url is read as it is.
std::optional<std::string> gameOfUrl(std::string_view url) {
  // Returns none when the url does not parse, has no query or lacks `game`; the first `game` pair
  // wins.
  std::optional<UrlParts> parts = parseUrlReference(url);
  if (!parts || !parts->query) return std::nullopt;
  for (const auto& [name, value] : decodeQuery(*parts->query)) {
    if (name == "game") return value;
  }
  return std::nullopt;
}

bool hasFolder(const ReleaseContent& content, std::string_view name) {
  return std::any_of(content.begin(), content.end(),
                     [&](const ReleaseFolder& folder) { return folder.name == name; });
}

std::optional<std::string> tocVersionOf(const ReleaseContent& content) {
  for (const ReleaseFolder& folder : content) {
    if (folder.name != kAddonFolder) continue;
    for (const ReleaseFile& file : folder.files) {
      // Only the main folder's toc counts, and its bytes are decoded as UTF-8 before the version
      // is read.
      if (file.path == kAddonToc) return parseTocVersion(decodeUtf8Text(file.data));
    }
  }
  return std::nullopt;
}

}  // namespace

std::string noticeText(const AddonNotice& notice) {
  return notice.advice ? notice.text + " " + *notice.advice : notice.text;
}

// Missing callbacks get defaults: no world data wanted, the "forever" game, and the loop's clock.
AddonUpdater::AddonUpdater(FileSystemPort& fs, const ServiceApi& api, GameProcessProbe& game,
                           ErrorGate gate, std::function<std::optional<std::string>()> clientDir,
                           std::function<std::int64_t()> now, std::function<bool()> wantsWorld,
                           std::function<std::string()> packageGame)
    : fs_(fs),
      api_(api),
      game_(game),
      gate_(std::move(gate)),
      clientDir_(std::move(clientDir)),
      now_(std::move(now)),
      wantsWorld_(wantsWorld ? std::move(wantsWorld) : [] { return false; }),
      packageGame_(packageGame ? std::move(packageGame) : [] { return std::string("forever"); }),
      loop_(Loop::current()) {
  // This default is set in the body and reads loop_ through `this` at call time, because loop_ is
  // initialised after now_.
  if (!now_) now_ = [this] { return loop_.nowMs(); };
}

AddonUpdater::~AddonUpdater() { dispose(); }

Task<void> AddonUpdater::check() {
  // After dispose, with nothing running, a completed task is returned and no run starts. Otherwise
  // running_ lets callers during a run share it.
  if (disposed_ && !running_.running()) return readyTask();
  return running_.run([this] { return run(); });
}

void AddonUpdater::publish(AddonStatus fields) {
  // Every record published this way carries the updater's own view of the world folder, overriding
  // the caller's.
  fields.world = worldThere_;
  status_.set(std::move(fields));
}

Task<std::optional<std::string>> AddonUpdater::installedVersion() {
  std::optional<std::string> folder = clientDir_();
  if (!folder) co_return std::nullopt;
  std::string toc = joinPath(addonPaths(*folder).addOns, kAddonFolder, kAddonToc);
  try {
    // A missing toc, or any read failure, reads as no installed version.
    if (!co_await fs_.exists(toc)) co_return std::nullopt;
    std::string text = co_await fs_.readTextFile(toc);
    co_return parseTocVersion(text);
  } catch (...) {
    co_return std::nullopt;
  }
}

Task<bool> AddonUpdater::worldAsWanted(std::string gameFolder, std::string version) {
  bool present = false;
  try {
    // A failed test counts as absent.
    present = co_await fs_.exists(joinPath(addonPaths(gameFolder).addOns, kWorldFolder));
  } catch (...) {
  }
  bool wanted = wantsWorld_();
  // An absent but wanted folder still counts as right when this exact version came without world
  // data, so the same release is not fetched again and again.
  co_return present == wanted || (wanted && worldless_ == version);
}

Task<bool> AddonUpdater::isDeveloperCopy() {
  std::optional<std::string> folder = clientDir_();
  if (!folder) co_return false;
  std::string addOns = addonPaths(*folder).addOns;
  try {
    std::string main = joinPath(addOns, kAddonFolder);
    // The main folder is checked with lstat directly, and the scan then catches a link under any
    // own or legacy name. Any error counts as not a developer copy.
    if (co_await fs_.exists(main)) {
      FileStatus status = co_await fs_.lstat(main);
      if (status.isSymlink) co_return true;
    }
    if (!co_await fs_.exists(addOns)) co_return false;
    std::vector<DirEntry> entries = co_await fs_.readDir(addOns);
    for (const DirEntry& entry : entries) {
      bool ours = matchesAddonFolderPattern(entry.name) || matchesLegacyFolderPattern(entry.name);
      if (ours && entry.isSymlink) co_return true;
    }
  } catch (...) {
  }
  co_return false;
}

Task<bool> AddonUpdater::hasLegacyInstall(std::string gameFolder) {
  std::string addOns = addonPaths(gameFolder).addOns;
  // Unlike the other probes, file system errors here reach the caller.
  if (!co_await fs_.exists(addOns)) co_return false;
  std::vector<DirEntry> entries = co_await fs_.readDir(addOns);
  co_return std::any_of(entries.begin(), entries.end(), [](const DirEntry& entry) {
    return matchesLegacyFolderPattern(entry.name) && entry.isDirectory && !entry.isSymlink;
  });
}

Task<std::optional<std::string>> AddonUpdater::currentNotice() {
  if (!done_) co_return std::nullopt;
  if (done_->advice) {
    // Only a game known to be closed drops the advice; an unknown answer keeps it. The drop lasts,
    // since it changes done_.
    std::optional<bool> running = co_await game_.isRunning();
    if (running == false) done_->advice.reset();
  }
  co_return noticeText(*done_);
}

void AddonUpdater::gameWrote(std::int64_t ms) {
  // Acts only on a notice with advice and an install time, and a write at or before the install
  // does not count. The current record is then republished with the shorter notice.
  if (!done_ || !done_->advice || !installedAt_ || ms <= *installedAt_) return;
  done_->advice.reset();
  AddonStatus current = status_.value();
  current.notice = noticeText(*done_);
  status_.set(std::move(current));
}

void AddonUpdater::dispose() {
  disposed_ = true;
  // Cancelling the re-check timer stops the only path that starts a run on its own.
  if (gamePoll_) loop_.cancelTimer(*gamePoll_);
  gamePoll_.reset();
}

Task<void> AddonUpdater::run() {
  std::optional<std::string> folder = clientDir_();
  if (!folder) co_return;
  // A release staged for another game folder is dropped first, so it is never swapped into the
  // wrong AddOns.
  if (staged_ && staged_->gameFolder != *folder) co_await dropStaged();
  try {
    // A failed test leaves the world folder unknown, which the world map line shows as nothing.
    worldThere_ = co_await fs_.exists(joinPath(addonPaths(*folder).addOns, kWorldFolder));
  } catch (...) {
    worldThere_.reset();
  }
  std::optional<std::string> installed = co_await installedVersion();
  // This is checked before the staged install, so a linked copy is never swapped even when a
  // release is staged.
  if (co_await isDeveloperCopy()) {
    AddonStatus developer;
    developer.state = "developer";
    developer.installed = installed;
    publish(std::move(developer));
    co_return;
  }
  // A staged release that was waiting for the game is installed without asking the service again.
  if (staged_) {
    std::string version = staged_->version;
    std::exception_ptr failure;
    try {
      co_await installWhenPossible(*folder, installed);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      AddonStatus error;
      error.state = "error";
      error.installed = installed;
      error.latest = version;
      error.message = failedUpdateText(failure);
      publish(std::move(error));
    }
    co_return;
  }
  co_await checkAndUpdate(*folder, installed);
}

Task<void> AddonUpdater::dropStaged() {
  // The path is taken before staged_ is reset.
  std::string staging = addonPaths(staged_->gameFolder).staging;
  staged_.reset();
  try {
    co_await fs_.remove(staging);
  } catch (...) {
    // Already gone, or left for that folder's next staging to empty.
  }
}

Task<nlohmann::json> AddonUpdater::queryRelease() {
  std::string game = packageGame_();
  nlohmann::json release = co_await api_.addonLatest(game);
  // For a specific game, the release url must name that game. A missing url reads as empty and
  // fails this test.
  if (game != "forever" && gameOfUrl(textField(release, "url").value_or("")) != game) {
    throw std::runtime_error("the service has no " + game + " release yet");
  }
  if (!textField(release, "version")) throw std::runtime_error("the release has no version");
  co_return release;
}

Task<void> AddonUpdater::checkAndUpdate(std::string folder, std::optional<std::string> installed) {
  // Starts from the current record, so fields such as the notice carry over into the checking
  // state.
  AddonStatus checking = status_.value();
  checking.state = "checking";
  checking.installed = installed;
  checking.world = worldThere_;
  status_.set(std::move(checking));

  nlohmann::json release;
  std::exception_ptr failure;
  try {
    release = co_await queryRelease();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The gate may take the failure over, but this error record is published either way.
    co_await gate_(failure);
    AddonStatus error;
    error.state = "error";
    error.installed = installed;
    error.message = "Could not check for a new addon version (" + errorText(failure) +
                    "). The app tries again later.";
    publish(std::move(error));
    co_return;
  }
  // The dereference holds because queryRelease refused any release without a version.
  const std::string version = *textField(release, "version");

  // Being up to date needs an installed version at least the latest, plus the world folder as
  // wanted. Otherwise the release is fetched again, for example installed 2.1, latest 2.1, world
  // wanted but absent.
  if (installed && compareVersions(*installed, version) >= 0 &&
      co_await worldAsWanted(folder, version)) {
    AddonStatus upToDate;
    upToDate.state = "up-to-date";
    upToDate.installed = installed;
    upToDate.latest = version;
    upToDate.notice = co_await currentNotice();
    publish(std::move(upToDate));
    co_return;
  }

  AddonStatus updating;
  updating.state = "updating";
  updating.installed = installed;
  updating.latest = version;
  publish(std::move(updating));
  try {
    ReleaseContent content = co_await downloadRelease(release, version);
    // A disposed updater stops after the download, before anything is written.
    if (disposed_) co_return;
    co_await stageRelease(fs_, addonPaths(folder), content);
    // staged_ is set only once staging completed, so a failed staging leaves nothing for the next
    // run to install.
    Staged staged{folder, version, {}};
    for (const ReleaseFolder& top : content) staged.folders.push_back(top.name);
    staged_ = std::move(staged);
    co_await installWhenPossible(folder, installed);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    bool takenOver = co_await gate_(failure);
    AddonStatus error;
    error.state = "error";
    error.installed = installed;
    error.latest = version;
    // When the gate took the failure over, the bare error text is shown.
    error.message = takenOver ? errorText(failure) : failedUpdateText(failure);
    publish(std::move(error));
  }
}

void AddonUpdater::reportProgress(std::int64_t received, std::optional<std::int64_t> reported) {
  // The announced size takes precedence over the total the download reports.
  std::optional<std::int64_t> total = progressTotal_ ? progressTotal_ : reported;
  auto bucket = [&](std::int64_t bytes) {
    // Progress is published when its bucket changes: a whole percent with a total, otherwise every
    // 262144 bytes. With a total of 1000000, 5000 bytes is bucket 0 and 10000 is bucket 1. The
    // first report and the final byte are always published.
    return total ? bytes * 100 / *total : bytes / kUnsizedProgressStep;
  };
  const AddonStatus& current = status_.value();
  bool publishIt = !current.progress || (total && received == *total) ||
                   bucket(received) != bucket(current.progress->received);
  if (!publishIt) return;
  AddonStatus next = current;
  next.progress = AddonProgress{received, total};
  status_.set(std::move(next));
}

Task<ReleaseContent> AddonUpdater::downloadRelease(const nlohmann::json& release,
                                                   std::string version) {
  const std::optional<std::int64_t> size = announcedSize(release);
  // Kept for reportProgress, which runs during the download below.
  progressTotal_ = size;
  std::string url = textField(release, "url").value_or("");
  DownloadProgress progress = [this](std::int64_t received, std::optional<std::int64_t> total) {
    reportProgress(received, total);
  };
  std::string bytes = co_await api_.download(url, std::move(progress), size);
  AddonStatus downloaded;  // the same versions, without the progress
  downloaded.state = "updating";
  downloaded.installed = status_.value().installed;
  downloaded.latest = version;
  // publish builds a new record, so the progress disappears once the bytes are in.
  publish(std::move(downloaded));

  // The checks run size, checksum, zip, then toc version, and each failure throws before anything
  // is staged.
  if (size && static_cast<std::int64_t>(bytes.size()) != *size) {
    throw BadReleaseError("The download is " + std::to_string(bytes.size()) + " bytes, not the " +
                          std::to_string(*size) + " the service announced.");
  }
  std::optional<std::string> checksum = textField(release, "sha256");
  // A missing checksum fails, and a present one is lowercased before comparison.
  if (!checksum || toLowerText(*checksum) != sha256Hex(bytes)) {
    throw BadReleaseError("The download does not match its sha256 checksum; nothing was installed.");
  }
  ReleaseContent content = checkReleaseZip(bytes);
  // Recorded before the folder is stripped, so worldAsWanted knows the release itself had no world
  // data.
  if (!hasFolder(content, kWorldFolder)) worldless_ = version;
  if (!wantsWorld_()) {
    // An unwanted world folder is not staged, so the swap moves the existing one out to the
    // backup.
    std::erase_if(content, [](const ReleaseFolder& folder) { return folder.name == kWorldFolder; });
  }
  std::optional<std::string> toc = tocVersionOf(content);
  if (toc != version) {
    throw BadReleaseError("The zip holds version " + toc.value_or("unknown") + ", not " + version +
                          ".");
  }
  co_return content;
}

Task<void> AddonUpdater::installWhenPossible(std::string folder,
                                             std::optional<std::string> installed) {
  // Copied because staged_ is reset below while its version and folders are still in use.
  const Staged staged = *staged_;
  std::optional<bool> running = co_await game_.isRunning();
  // Only a game known to be running with a legacy install defers the swap; an unknown answer lets
  // it go ahead.
  const bool wait = running == true && co_await hasLegacyInstall(folder);
  // Checked after the awaits, so a disposed updater neither swaps nor starts the game timer.
  if (disposed_) co_return;
  if (wait) {
    waitForGame(installed, staged.version);
    co_return;
  }
  co_await swapAddonFolders(fs_, addonPaths(folder), staged.folders);
  // The world folder is now there exactly when it was staged.
  worldThere_ = std::find(staged.folders.begin(), staged.folders.end(), kWorldFolder) !=
                staged.folders.end();
  staged_.reset();

  AddonNotice notice;
  notice.text = installed ? "Addon updated to v" + staged.version + "."
                          : "Addon installed (v" + staged.version + ").";
  // The advice follows the probe: a running game gets the reload advice, an unknown answer the
  // hedged one, and a closed game none.
  if (running == true) notice.advice = kReloadAdvice;
  if (!running) notice.advice = kMaybeReloadAdvice;
  done_ = notice;
  // gameWrote compares later save times against this.
  installedAt_ = now_();

  AddonStatus upToDate;
  upToDate.state = "up-to-date";
  upToDate.installed = staged.version;
  upToDate.latest = staged.version;
  upToDate.notice = noticeText(notice);
  publish(std::move(upToDate));
}

void AddonUpdater::waitForGame(std::optional<std::string> installed, std::string version) {
  AddonStatus waiting;
  waiting.state = "waiting-for-game";
  waiting.installed = std::move(installed);
  waiting.latest = version;
  waiting.message = "Waiting for WoW to close to install v" + version + ".";
  publish(std::move(waiting));
  // Each wait republishes the record but keeps a single timer. When it fires it clears the id and
  // starts a check, which finds the release still staged.
  if (gamePoll_) return;
  gamePoll_ = loop_.startTimer(kGameRecheckMs, [this] {
    gamePoll_.reset();
    check().detach();
  });
}

}  // namespace quillmark
