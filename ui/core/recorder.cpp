/*
 * Builds the app core from its dependencies and wires its parts through callbacks that reach back
 * into the Recorder. start brings the parts up one after another, checking after each wait whether
 * stop ran; subscriptions on account, stream and add-on state then drive the upload queue, the
 * event stream and the update scheduler. stop disposes the parts, the saved-data watch first,
 * drops the subscriptions so late callbacks change nothing, and ends with the account.
 */
#include "ui/core/recorder.hpp"

#include "ui/async/when_all.hpp"
#include "ui/game/game_detection.hpp"
#include "ui/service/token_vault.hpp"
#include "ui/shell/init_autostart.hpp"
#include "ui/shell/install_hold.hpp"

#include <nlohmann/json.hpp>

#include <utility>

namespace quillmark {

namespace {

// Uploads are allowed while active or unreachable; every other status stops them.
bool mayUpload(AccountStatus state) {
  return state == AccountStatus::active || state == AccountStatus::unreachable;
}

// Failed service calls go to the account, which takes over 401 and 403.
ErrorGate accountErrors(Account& account) {
  // Captures the account by reference, so the account must outlive each part given this gate.
  return [&account](std::exception_ptr failure) { return account.handleError(std::move(failure)); };
}

// A standing status goes to heard, a release nudges the app check for kind "app" and the add-on
// check otherwise, a refused call goes to the account, and a refused format nudges the add-on
// check.
AppEventHandlers streamHandlers(Recorder& core) {
  AppEventHandlers handlers;
  handlers.standing = [&core](const std::string& status) { core.heard(status); };
  handlers.release = [&core](const ReleaseNotice& notice) {
    core.onRelease(notice.kind == "app" ? CheckKind::App : CheckKind::Addon);
  };
  handlers.refused = [&core](const ApiError& error) {
    // The handler returns nothing, so the account's handling runs detached.
    core.account().handleError(std::make_exception_ptr(error)).detach();
  };
  handlers.formatRefused = [&core] { core.onRelease(CheckKind::Addon); };
  return handlers;
}

}  // namespace

// The lambdas given to the parts capture this and read appVersion_, installedAddon_, choice_ and
// worldPaths_ when called, not now; the api reads the token store each time it asks.
Recorder::Recorder(RecorderDeps deps)
    : deps_(std::move(deps)),
      loop_(Loop::current()),
      api_(deps_.serviceUrl, deps_.fetch,
           [tokens = deps_.tokens] { return tokens->get(); },
           [this] { return ClientInfo{appVersion_, installedAddon_, deps_.platform}; }, "Quillmark"),
      account_(api_, *deps_.tokens, *deps_.opener, deps_.deviceName),
      choice_(*deps_.fs, *deps_.store, api_, *deps_.game, accountErrors(account_), folderContext()),
      updater_(*deps_.fs, api_, *deps_.game, accountErrors(account_),
               [this] { return choice_.folderPath(); }, {}, [this] { return worldPaths_.value(); },
               [this] { return std::string(gameKey(game())); }),
      sessions_(*deps_.store, *deps_.game),
      uploads_(*deps_.fs, api_, *deps_.store, gate_, uploadContext()),
      savedData_(*deps_.fs, *deps_.store, *deps_.game, savedDataContext()),
      stream_(api_, streamHandlers(*this)),
      appUpdater_(deps_.appUpdates
                      ? std::make_unique<AppUpdater>(
                            *deps_.appUpdates, *deps_.store, [this] { return appInstallHold(); },
                            [this] { return windowVisible(); })
                      : nullptr),
      scheduler_(Checks{[this] { return installAddon(); },
                        [this] { return appUpdater_ ? appUpdater_->check() : readyTask(); }}) {
  // A stream that comes back proves the service reachable before the
  // account's own re-check would.
  streamWatch_ = stream_.state().subscribe([this](EventStreamState state) {
    // Only an unreachable account is re-checked; in other states a live stream changes nothing
    // here.
    if (state == EventStreamState::live && account_.state().value().state == AccountStatus::unreachable) {
      account_.check().detach();
    }
  });
  addonWatch_ = updater_.status().subscribe([this](const AddonStatus& status) {
    // Stored for ClientInfo and the upload context, which read it on each call.
    installedAddon_ = status.installed;
    savedData_.addonReported(status.state);
  });
}

// stop returns at once when already stopped, so a stopped core is not torn down twice.
Recorder::~Recorder() { stop(); }

UploadContext Recorder::uploadContext() {
  UploadContext context;
  context.clientDir = [this] { return choice_.folderPath(); };
  context.paused = [this] { return !tester_.value(); };
  context.clientVersion = [this]() -> std::optional<std::string> {
    const std::optional<FolderRecord>& primary = choice_.folder().value();
    if (!primary) return std::nullopt;
    return primary->buildVersion;
  };
  context.addonVersion = [this] { return installedAddon_; };
  context.session = [this](std::int64_t writtenAt) { return sessions_.sessionAt(writtenAt); };
  context.gameWrote = [this](std::int64_t writtenAt) { updater_.gameWrote(writtenAt); };
  context.formatRefused = [this] { onRelease(CheckKind::Addon); };
  context.testerOff = [this] { heardTester(false); };
  // releaseMemory is optional; without it, ended work does nothing here.
  context.workEnded = [this] {
    if (deps_.releaseMemory) deps_.releaseMemory();
  };
  return context;
}

FolderChoiceContext Recorder::folderContext() {
  FolderChoiceContext context;
  context.startFolder = [this] { return startFolder(); };
  context.checkPrimary = [this] { return updater_.check(); };
  context.wantsWorld = [this] { return worldPaths_.value(); };
  return context;
}

SavedDataContext Recorder::savedDataContext() {
  SavedDataContext context;
  context.folder = [this] { return choice_.folderPath(); };
  context.records = [this] { return records(); };
  context.installedAddon = [this] { return updater_.installedVersion(); };
  context.fileChanged = [this](std::string path) { uploads_.fileChanged(std::move(path)); };
  context.enqueue = [this](std::string path) { return uploads_.enqueue(std::move(path)); };
  return context;
}

// A stop may come at every wait: the start then ends where it resumes, so a
// stopped core starts nothing again.
Task<void> Recorder::start() {
  // Without an app update source the version stays unset; a failed lookup leaves it unset too,
  // rather than ending start.
  if (deps_.appUpdates) {
    try {
      appVersion_ = co_await deps_.appUpdates->currentVersion();
    } catch (...) {
      appVersion_ = std::nullopt;
    }
  }
  if (stopped_) co_return;
  co_await readSettings();
  if (stopped_) co_return;
  co_await uploads_.load();
  if (stopped_) co_return;
  co_await initAutostart(*deps_.autostart, *deps_.store);
  if (stopped_) co_return;
  if (appUpdater_) co_await appUpdater_->load();
  if (stopped_) co_return;

  // The Tester value is adopted before the watch below kicks the queue, so a
  // queue kicked for a user whose Tester is off stays paused.
  testerAdoption_ = account_.state().subscribe([this](const AccountState& state) {
    // Only an active account with a known tester flag changes the setting; other states keep the
    // current value.
    if (state.state == AccountStatus::active && state.user && state.user->tester) {
      heardTester(*state.user->tester);
    }
  });
  watchAccount();

  co_await account_.start();
  if (stopped_) co_return;
  co_await moveToLaunchedForever();
  if (stopped_) co_return;
  // The folder is set up here only when a choice was loaded.
  if (choice_.folder().value()) {
    try {
      co_await startFolder();
    } catch (const PathRefused&) {
      // The folder's grant is gone (the granted folders were lost): the user
      // chooses it again, and the run goes on meanwhile.
      choice_.chooseAgain();
    }
  }
  if (stopped_) co_return;
  // From here on, the account watch may wake the scheduler.
  started_ = true;

  scheduler_.start();
  savedData_.startRescanTimer();
  const bool running = co_await inSession();
  if (stopped_) co_return;
  playing_.set(running);
  // Repeating; each firing starts a detached test and does not wait for it.
  gameTest_ = loop_.startTimer(kGameTestMs, [this] { testGame().detach(); }, true);
}

Task<void> Recorder::readSettings() {
  co_await choice_.load();
  std::optional<nlohmann::json> world = co_await deps_.store->get(kWorldPathsKey);
  // Only a stored true turns world paths on; a missing or non-boolean value counts as false.
  worldPaths_.set(world && world->is_boolean() && world->get<bool>());
  // Only a stored false turns Tester off.
  std::optional<nlohmann::json> tester = co_await deps_.store->get(kTesterKey);
  tester_.set(!(tester && tester->is_boolean() && !tester->get<bool>()));
}

void Recorder::watchAccount() {
  // subscribe calls the listener at once, so with this false, an account that may already upload
  // kicks the queue on that first call.
  couldUpload_ = false;
  // Taking the current state means the first call never counts as becoming active.
  previousState_ = account_.state().value().state;
  accountWatch_ = account_.state().subscribe([this](const AccountState& state) {
    const bool can = mayUpload(state.state);
    // Kicks only on the change from not allowed to allowed.
    if (can && !couldUpload_) uploads_.kick();
    couldUpload_ = can;

    if (state.state == AccountStatus::active && previousState_ != AccountStatus::active && started_) {
      scheduler_.wake();
    }
    previousState_ = state.state;

    // While checking, the stream is left as it is; any other status outside these three stops it.
    if (state.state == AccountStatus::active || state.state == AccountStatus::pending ||
        state.state == AccountStatus::unreachable) {
      stream_.start();
    } else if (state.state != AccountStatus::checking) {
      stream_.stop();
    }
  });
}

Task<void> Recorder::testGame() { playing_.set(co_await inSession()); }

Task<bool> Recorder::inSession() {
  try {
    std::optional<bool> running = co_await deps_.game->isRunning();
    // An unknown answer counts as not running, as does a failure.
    co_return running == true;
  } catch (...) {
    co_return false;
  }
}

// Reads the installed add-on, migrates saved variables once, starts watching, forces a rescan,
// then starts an add-on install detached.
Task<void> Recorder::startFolder() {
  installedAddon_ = co_await updater_.installedVersion();
  co_await migrateSavedVarsOnce();
  co_await watch();
  co_await rescan(true);
  installAddon().detach();
}

void Recorder::stop() {
  if (stopped_) return;
  stopped_ = true;
  // The watch and the rescan timer first, so no change is noted any more.
  savedData_.dispose();
  if (gameTest_) loop_.cancelTimer(*gameTest_);
  gameTest_.reset();
  started_ = false;
  scheduler_.stop();
  if (appUpdater_) appUpdater_->dispose();
  uploads_.dispose();
  updater_.dispose();
  choice_.dispose();
  // A check still in flight must not start the stream or kick the queue again.
  testerAdoption_ = Subscription();
  accountWatch_ = Subscription();
  streamWatch_ = Subscription();
  stream_.stop();
  // Last, after every subscription to the account is gone.
  account_.dispose();
}

void Recorder::onRelease(CheckKind kind) { scheduler_.nudge(kind); }

void Recorder::wake() { scheduler_.wake(); }

Task<void> Recorder::checkUpdates() {
  std::vector<Task<void>> checks;
  checks.push_back(installAddon());
  checks.push_back(appUpdater_ ? appUpdater_->check() : readyTask());
  // Waits for both checks and rethrows the first failure only after both end; without an app
  // updater, readyTask takes the second place.
  co_await whenAll(std::move(checks));
}

// A status that matches the known state needs no check: "approved" while active, "pending" while
// pending. Otherwise one check runs at a time, and a status heard meanwhile only marks that
// another is needed.
void Recorder::heard(const std::string& status) {
  const AccountStatus state = account_.state().value().state;
  if ((status == "approved" && state == AccountStatus::active) ||
      (status == "pending" && state == AccountStatus::pending)) {
    return;
  }
  if (eventCheckRunning_) {
    eventCheckAgain_ = true;
    return;
  }
  eventCheckRunning_ = true;
  checkForEvents().detach();
}

// Events that came while a check ran are answered by one more check after it.
Task<void> Recorder::checkForEvents() {
  do {
    eventCheckAgain_ = false;
    try {
      // A failed check is reported and the loop goes on, so the running flag below is still
      // cleared.
      co_await account_.check();
    } catch (...) {
      reportUnhandledFailure(std::current_exception());
    }
  } while (eventCheckAgain_);
  eventCheckRunning_ = false;
}

Task<DetectionResult> Recorder::detect() { return detectGameFolders(*deps_.fs, deps_.platform); }

Task<DetectionResult> Recorder::resolvePicked(std::string path) {
  return resolvePickedFolder(*deps_.fs, std::move(path));
}

Task<void> Recorder::setWorldPaths(bool wanted) {
  co_await deps_.store->set(kWorldPathsKey, wanted);
  // Stored first, then published to worldPaths_, which the updater and folder choice read when
  // called.
  worldPaths_.set(wanted);
  co_await installAddon();
  co_await installAddon();
}

// Collects what the free appInstallHold weighs: a quiet upload queue, an add-on checking or
// updating, a sign-in under way, and whether a folder is chosen.
Task<std::optional<InstallHold>> Recorder::appInstallHold() {
  const std::string& addon = updater_.status().value().state;
  InstallQuiet quiet;
  quiet.queueQuiet = uploads_.quiet();
  quiet.addonBusy = addon == "checking" || addon == "updating";
  quiet.signingIn = account_.state().value().state == AccountStatus::signingIn;
  quiet.folderChosen = choice_.folder().value().has_value();
  return quillmark::appInstallHold(quiet, [this] { return windowVisible(); });
}

Task<bool> Recorder::windowVisible() { return quillmark::windowVisible(deps_.window.get()); }

Task<void> Recorder::useFolders(std::vector<FolderCandidate> chosen) {
  return choice_.useFolders(std::move(chosen));
}

Task<void> Recorder::useFolder(FolderCandidate chosen) { return choice_.useFolder(std::move(chosen)); }

Task<void> Recorder::installAddon() { return choice_.installAddon(); }

Task<void> Recorder::moveToLaunchedForever() { return choice_.moveToLaunchedForever(); }

Task<void> Recorder::watch() { return savedData_.watch(); }

Task<void> Recorder::rescan(bool force) { return savedData_.rescan(force); }

Task<std::optional<MigrationOutcomes>> Recorder::migrateSavedVarsOnce() {
  return savedData_.migrateSavedVarsOnce();
}

}  // namespace quillmark
