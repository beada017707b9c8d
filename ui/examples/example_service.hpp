// ExampleService: the root service of the example screens, which a development
// build shows in an ordinary browser without the host, the service or the game.
// It holds one snapshot of the values the screens see (a RecorderExample) and
// plays, on the loop's time, what the settings the screens offer change: the
// automatic app updates, the world map data (an addon update with its download)
// and Tester. Its build settings must allow the examples (`preview`); without
// them the page says it belongs to the app, as the root service outside the host
// does, and the example never shows.
//
// Loop thread only; the service must outlive every operation it started.
#pragma once

#include "ui/core/recorder_service.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quillmark {

// One example screen's data, as the example server hands it in. Values left
// out take the defaults of the example screens.
struct RecorderExample {
  std::string name;
  AccountState account;
  UploadStatus uploads;
  std::optional<FolderRecord> folder;
  std::optional<std::vector<OtherGame>> others;  // none: an empty list
  std::optional<std::vector<FolderRecord>> extraFolders;  // none: an empty list
  std::optional<EventStreamState> live;                   // none: live
  std::optional<bool> playing;                            // none: false
  AddonStatus addon;
  std::optional<AppUpdateStatus> app;  // none: up to date at `version`, automatic
  std::optional<bool> tester;          // none: on
  std::optional<DetectionResult> detection;
  std::string version;
  bool setupAtStart = false;
};

class ExampleService final : public RecorderService {
 public:
  ExampleService(RecorderSettings settings, RecorderExample example);

  // Shows the example: every value at once, ready, autostart on.
  Task<void> init() override;
  Task<void> setAutoAppUpdate(bool on) override;
  Task<void> setWorldPaths(bool on) override;
  Task<bool> setTester(bool on) override;

 private:
  bool showing() const { return preview_.value().has_value(); }
  void show();

  RecorderExample example_;
  // The writable sources of the values that the example's settings change.
  ValueCell<AppUpdateStatus> previewApp_;
  ValueCell<bool> previewWorld_{false};
  ValueCell<bool> previewTester_{true};
  ValueCell<AddonStatus> previewAddon_;
};

}  // namespace quillmark
