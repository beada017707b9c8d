/*
 * Runs the shared service's start and the screens' actions. init turns any start failure into
 * startError text and decides whether to reveal the window for it. start builds the core from a
 * copy of the host's ports and mirrors its cells before anything runs; it then makes close hide
 * the window, creates the tray and starts the core, and only after that marks ready, hooks page
 * events and applies the show rule. Each action does nothing without a core; actions that are not
 * awaited are detached.
 */
#include "ui/core/recorder_service.hpp"

#include "config/interface_settings.hpp"
#include "ui/async/error_text.hpp"
#include "ui/shell/tray_tooltip.hpp"
#include "ui/shell/window.hpp"

#include <exception>
#include <utility>

namespace quillmark {

namespace {

// The tooltip is a courtesy: a tray that cannot take it is not reported.
Task<void> setTooltipQuietly(Tray& tray, std::string text) {
  try {
    co_await tray.setTrayTooltip(std::move(text));
  } catch (...) {
  }
}

// A port that fails to answer yields nullopt, an unknown state for the autostart cell, so neither
// the start nor setAutostart fails on the read itself.
Task<std::optional<bool>> readAutostart(Autostart& port) {
  try {
    co_return co_await port.isEnabled();
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace

RecorderSettings RecorderSettings::built() {
  InterfaceSettings built = interfaceSettings();
  return {std::string(built.serviceUrl), std::string(built.discordInvite), false};
}

RecorderService::RecorderService(RecorderSettings settings, std::optional<RecorderHost> host)
    : settings_(std::move(settings)), host_(std::move(host)) {}

void RecorderService::TrayCheck::checkNow() { service_.checkNow().detach(); }

Task<void> RecorderService::init() {
  // Outside the host no core is built, so startError only carries the outside-host message and
  // every core action below returns at once.
  if (!host_) {
    startError_.set(std::string(kOutsideHostMessage));
    co_return;
  }
  std::exception_ptr failure;
  try {
    co_await start();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  startError_.set(errorText(failure));
  // Failed before the show rule, the start still shows its error to a user
  // who started the program; started into the tray, the error waits in the
  // window until the user opens it.
  if (ready_.value() || co_await startedMinimized(host_->commandLine)) co_return;
  // A reveal that fails goes to the loop's handler rather than being thrown, so init itself never
  // fails.
  try {
    co_await revealWindow(host_->window);
  } catch (...) {
    reportUnhandledFailure(std::current_exception());
  }
}

Task<void> RecorderService::start() {
  // This is a copy with the service's own root put in, so host_->deps keeps the serviceUrl the
  // host gave.
  RecorderDeps deps = host_->deps;
  deps.serviceUrl = settings_.serviceUrl;
  recorder_ = std::make_unique<Recorder>(std::move(deps));
  // Subscribing before the core starts lets the views receive every value that the start
  // publishes.
  followCore();

  co_await closeToTray(host_->window);
  co_await host_->tray.createTray(trayCheck_);
  // A failure in any of these three steps leaves ready false, which init reads as a failure that
  // came before the show rule.
  co_await recorder_->start();
  ready_.set(true);

  // These hooks are registered only after a successful core start; going online or becoming
  // visible each calls wake.
  host_->page.onOnline([this] { recorder_->wake(); });
  host_->page.onVisible([this] { recorder_->wake(); });

  if (co_await windowWanted()) co_await revealWindow(host_->window);
  // The detection runs unawaited, so its failure goes to the loop's handler and not to init.
  if (!recorder_->folder().value()) detect().detach();

  // Without the app-updates port, version stays an empty string.
  if (host_->deps.appUpdates) version_.set(co_await host_->deps.appUpdates->currentVersion());
  autostart_.set(co_await readAutostart(*host_->deps.autostart));
  keepTooltip();
}

void RecorderService::followCore() {
  Recorder& core = *recorder_;
  follow(core.account().state(), account_);
  follow(core.updater().status(), addon_);
  follow(core.uploads().status(), uploads_);
  follow(core.folder(), folder_);
  follow(core.others(), others_);
  follow(core.extraFolders(), extraFolders_);
  follow(core.folderToChooseAgain(), folderToChooseAgain_);
  if (AppUpdater* updater = core.appUpdater()) follow(updater->status(), app_);
  follow(core.stream().state(), live_);
  follow(core.playing(), playing_);
  follow(core.worldPaths(), worldPaths_);
  follow(core.tester(), tester_);
  follow(core.testerError(), testerError_);
}

// The window shows when there is something to do, or when the user started
// the program (not the autostart entry). The command line is asked last.
Task<bool> RecorderService::windowWanted() {
  if (!recorder_->folder().value()) co_return true;
  AccountStatus status = recorder_->account().state().value().state;
  if (status == AccountStatus::signedOut || status == AccountStatus::pending) co_return true;
  if (AppUpdater* updater = recorder_->appUpdater(); updater && updater->showWindowAfterUpdate()) {
    co_return true;
  }
  co_return !(co_await startedMinimized(host_->commandLine));
}

// Refreshed by every publication of the upload status alone, with the account
// state of that moment.
void RecorderService::keepTooltip() {
  // The subscription lives in follows_, so the tooltip follows the upload status for the page's
  // life; setTooltipQuietly drops each failure of the tray.
  follows_.push_back(recorder_->uploads().status().subscribe([this](const UploadStatus& status) {
    std::string text = trayTooltip(recorder_->account().state().value(), status);
    setTooltipQuietly(host_->tray, std::move(text)).detach();
  }));
}

Task<void> RecorderService::detect() {
  if (!recorder_) co_return;
  detecting_.set(true);
  std::exception_ptr failure;
  try {
    DetectionResult found = co_await recorder_->detect();
    detection_.set(std::move(found));
  } catch (...) {
    failure = std::current_exception();
  }
  // This is cleared before the rethrow, so a failed detection never leaves detecting set;
  // detection keeps its previous value then.
  detecting_.set(false);
  if (failure) std::rethrow_exception(failure);
}

Task<void> RecorderService::pickFolder() {
  if (!recorder_) co_return;
  std::optional<std::string> folder = co_await host_->folders.chooseFolder(kFolderDialogTitle);
  if (!folder) co_return;
  detecting_.set(true);
  std::exception_ptr failure;
  try {
    DetectionResult found = co_await recorder_->resolvePicked(*folder);
    detection_.set(std::move(found));
  } catch (...) {
    failure = std::current_exception();
  }
  detecting_.set(false);
  if (failure) std::rethrow_exception(failure);
}

Task<void> RecorderService::useFolders(std::vector<FolderCandidate> candidates) {
  // Without a core both cells are still cleared; a failure of the core's useFolders skips both
  // clears and reaches the caller.
  if (recorder_) co_await recorder_->useFolders(std::move(candidates));
  detection_.set(std::nullopt);
  changingFolder_.set(false);
}

void RecorderService::changeFolder() {
  changingFolder_.set(true);
  // The old result is cleared first so that the screens do not offer it while the new detection
  // runs.
  detection_.set(std::nullopt);
  detect().detach();
}

void RecorderService::openPage(std::string url) {
  if (url.empty() || !host_) return;
  host_->deps.opener->openUrl(std::move(url)).detach();
}

void RecorderService::signIn() {
  if (recorder_) recorder_->account().signInWithDevice().detach();
}

void RecorderService::cancelSignIn() {
  if (recorder_) recorder_->account().cancelSignIn();
}

Task<void> RecorderService::signOut() {
  if (recorder_) co_await recorder_->account().signOut();
}

// The steps run in order, so a failing account check skips the rescan and the update checks.
Task<void> RecorderService::checkNow() {
  if (!recorder_) co_return;
  co_await recorder_->account().check();
  co_await recorder_->rescan(true);
  co_await recorder_->checkUpdates();
}

void RecorderService::onRelease(CheckKind kind) {
  if (recorder_) recorder_->onRelease(kind);
}

Task<void> RecorderService::setAutostart(bool on) {
  if (!host_) co_return;
  Autostart& port = *host_->deps.autostart;
  std::exception_ptr failure;
  try {
    if (on) {
      co_await port.enable();
    } else {
      co_await port.disable();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // This is read back whether or not the change worked; then the change's failure, if any, is
  // rethrown.
  autostart_.set(co_await readAutostart(port));
  if (failure) std::rethrow_exception(failure);
}

Task<void> RecorderService::installApp() {
  if (!recorder_) co_return;
  // Without the app-updates port there is no updater, and nothing happens.
  if (AppUpdater* updater = recorder_->appUpdater()) co_await updater->installNow();
}

Task<void> RecorderService::setAutoAppUpdate(bool on) {
  if (!recorder_) co_return;
  if (AppUpdater* updater = recorder_->appUpdater()) co_await updater->setAuto(on);
}

Task<void> RecorderService::setWorldPaths(bool on) {
  if (recorder_) co_await recorder_->setWorldPaths(on);
}

Task<bool> RecorderService::setTester(bool on) {
  if (!recorder_) co_return false;
  co_return co_await recorder_->setTester(on);
}

}  // namespace quillmark
