/*
 * Plays back one RecorderExample when the settings allow previews, and otherwise passes init to
 * RecorderService. show() writes every cell from the snapshot at once, filling gaps with defaults,
 * and hands each writable preview cell to follow together with its counterpart. The three setters
 * check showing(), which is true once preview_ holds a name. When it is false they pass the call
 * to the base; when it is true they change only the preview cells, with sleeps timed by the
 * constants below.
 */
#include "ui/examples/example_service.hpp"

#include "ui/async/sleep.hpp"

#include <cstdint>
#include <utility>

namespace quillmark {

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
// 18 MiB shown over 30 steps of 100 ms each, about 3 s, followed by 800 ms of unpacking.
constexpr std::int64_t kExampleDownloadBytes = 18 * kMiB;
constexpr int kExampleProgressSteps = 30;
constexpr std::int64_t kExampleProgressStepMs = 100;
constexpr std::int64_t kExampleUnpackMs = 800;
constexpr std::int64_t kExampleTesterMs = 400;

}  // namespace

ExampleService::ExampleService(RecorderSettings settings, RecorderExample example)
    : RecorderService(std::move(settings), std::nullopt), example_(std::move(example)) {}

Task<void> ExampleService::init() {
  if (settings().preview) {
    show();
  } else {
    co_await RecorderService::init();
  }
}

void ExampleService::show() {
  const RecorderExample& example = example_;
  preview_.set(example.name);
  account_.set(example.account);
  uploads_.set(example.uploads);
  folder_.set(example.folder);
  others_.set(example.others.value_or(std::vector<OtherGame>{}));
  extraFolders_.set(example.extraFolders.value_or(std::vector<FolderRecord>{}));
  live_.set(example.live.value_or(EventStreamState::live));
  playing_.set(example.playing.value_or(false));
  testerError_.set(std::nullopt);

  previewAddon_.set(example.addon);
  AppUpdateStatus upToDate;
  upToDate.state = AppUpdateState::UpToDate;
  upToDate.current = example.version;
  upToDate.autoUpdate = true;
  // When the example gives no app status, the app is up to date at the example's version with
  // automatic updates on.
  previewApp_.set(example.app.value_or(upToDate));
  previewTester_.set(example.tester.value_or(true));
  follow(previewAddon_, addon_);
  follow(previewApp_, app_);
  follow(previewWorld_, worldPaths_);
  follow(previewTester_, tester_);

  detection_.set(example.detection);
  version_.set(example.version);
  setupAtStart_.set(example.setupAtStart);
  autostart_.set(true);
  ready_.set(true);
}

Task<void> ExampleService::setAutoAppUpdate(bool on) {
  if (!showing()) co_return co_await RecorderService::setAutoAppUpdate(on);
  previewApp_.update([on](AppUpdateStatus status) {
    status.autoUpdate = on;
    // Turning automatic updates off drops a Ready update back to Available; turning them on again
    // leaves the state as it is.
    if (!on && status.state == AppUpdateState::Ready) status.state = AppUpdateState::Available;
    return status;
  });
}

// An addon update that fetches the world map data.
Task<void> ExampleService::setWorldPaths(bool on) {
  if (!showing()) co_return co_await RecorderService::setWorldPaths(on);
  previewWorld_.set(on);
  const AddonStatus before = previewAddon_.value();
  AddonStatus updating = before;
  updating.state = "updating";
  // Steps 0 through 30 make 31 writes, and only step 0 comes without a sleep. Multiplying before
  // dividing keeps the integers exact: step 15 gives 9 MiB, and step 30 gives the full 18 MiB.
  for (int step = 0; step <= kExampleProgressSteps; ++step) {
    if (step > 0) co_await sleep(kExampleProgressStepMs);
    updating.progress = AddonProgress{kExampleDownloadBytes * step / kExampleProgressSteps,
                                      kExampleDownloadBytes};
    previewAddon_.set(updating);
  }
  // Clearing progress while the state stays "updating" marks the 800 ms unpacking phase.
  updating.progress.reset();
  previewAddon_.set(updating);
  co_await sleep(kExampleUnpackMs);
  // Starts again from the status before the update, so its other fields are restored, then marks
  // it up to date with `world` set to the new value.
  AddonStatus done = before;
  done.state = "up-to-date";
  done.progress.reset();
  done.world = on;
  previewAddon_.set(done);
}

Task<bool> ExampleService::setTester(bool on) {
  if (!showing()) co_return co_await RecorderService::setTester(on);
  // Always succeeds, after a 400 ms wait.
  co_await sleep(kExampleTesterMs);
  previewTester_.set(on);
  co_return true;
}

}  // namespace quillmark
