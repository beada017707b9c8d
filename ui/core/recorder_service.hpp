// RecorderService: the one service object the screens share. In the host it
// builds the core with the host's ports, makes the window's close hide it,
// creates the tray, starts the core and decides whether the window shows; then
// it offers the screens read-only values and the actions they call. Outside the
// host it shows a message that the page belongs to the app; the example
// screens' service (ui/examples/example_service.hpp) fills the values itself.
//
// A failure of the start is kept in `startError` for the screens; what had
// already begun keeps running and the start is not tried again. One that came
// before the show rule shows the window with the error, unless the program was
// started minimized. Actions the screens do not wait for pass their failures to
// the loop's unhandled-failure handler, which writes them to the page's console.
//
// Loop thread only. The host's ports must outlive the service, and the service
// must outlive every operation it started.
#pragma once

#include "ui/addon/addon_status.hpp"
#include "ui/async/cell_view.hpp"
#include "ui/async/task.hpp"
#include "ui/async/value_cell.hpp"
#include "ui/core/recorder.hpp"
#include "ui/core/recorder_deps.hpp"
#include "ui/game/folder_picks.hpp"
#include "ui/game/folder_record.hpp"
#include "ui/ports/app_window.hpp"
#include "ui/ports/folder_chooser.hpp"
#include "ui/ports/page_events.hpp"
#include "ui/ports/parsed_command_line.hpp"
#include "ui/service/account_state.hpp"
#include "ui/service/event_stream.hpp"
#include "ui/shell/app_update_status.hpp"
#include "ui/shell/check_scheduler.hpp"
#include "ui/shell/tray.hpp"
#include "ui/upload/upload_record.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

// The interface's build settings.
struct RecorderSettings {
  std::string serviceUrl;     // the recordings service's root, ending in "/"
  std::string discordInvite;  // the community's invite link, for the help link
  bool preview = false;       // whether the example screens may show outside the host

  // The settings this program is built with; the example screens are off.
  static RecorderSettings built();
};

// What the host gives the service: the core's ports (the service puts its own
// service root in) and the window, the tray, the command line, the folder
// dialog and the page's events.
struct RecorderHost {
  RecorderDeps deps;
  AppWindow& window;
  Tray& tray;
  ParsedCommandLine& commandLine;
  FolderChooser& folders;
  PageEvents& page;
};

class RecorderService {
 public:
  static constexpr const char* kOutsideHostMessage =
      "This page is the Quillmark window; open it through the Quillmark app.";
  static constexpr const char* kFolderDialogTitle =
      "Choose your WoW: Forever or WoW Classic Era folder";

  // In the host: `host` holds its ports. Outside it (no host) the page only
  // says that it belongs to the app.
  RecorderService(RecorderSettings settings, std::optional<RecorderHost> host);
  RecorderService(const RecorderService&) = delete;
  RecorderService& operator=(const RecorderService&) = delete;
  virtual ~RecorderService() = default;

  const RecorderSettings& settings() const { return settings_; }
  // Whether the page runs inside the host; fixed at construction.
  bool inHost() const { return host_.has_value(); }

  // Values of the service itself.
  CellView<bool> ready() { return CellView(ready_); }
  CellView<std::optional<std::string>> startError() { return CellView(startError_); }
  CellView<std::optional<DetectionResult>> detection() { return CellView(detection_); }
  CellView<bool> detecting() { return CellView(detecting_); }
  CellView<std::optional<bool>> autostart() { return CellView(autostart_); }
  CellView<std::string> version() { return CellView(version_); }
  CellView<bool> changingFolder() { return CellView(changingFolder_); }
  // The example screen's name, outside the host only.
  CellView<std::optional<std::string>> preview() { return CellView(preview_); }
  CellView<bool> setupAtStart() { return CellView(setupAtStart_); }

  // Views of the core's values (or of the example's); each follows its source
  // on every set.
  CellView<AccountState> account() { return CellView(account_); }
  CellView<AddonStatus> addon() { return CellView(addon_); }
  CellView<UploadStatus> uploads() { return CellView(uploads_); }
  CellView<std::optional<FolderRecord>> folder() { return CellView(folder_); }
  CellView<std::vector<OtherGame>> others() { return CellView(others_); }
  CellView<std::vector<FolderRecord>> extraFolders() { return CellView(extraFolders_); }
  // A stored folder the host refused at the start, for the set-up to name.
  CellView<std::optional<FolderRecord>> folderToChooseAgain() { return CellView(folderToChooseAgain_); }
  CellView<AppUpdateStatus> app() { return CellView(app_); }
  CellView<EventStreamState> live() { return CellView(live_); }
  CellView<bool> playing() { return CellView(playing_); }
  CellView<bool> worldPaths() { return CellView(worldPaths_); }
  CellView<bool> tester() { return CellView(tester_); }
  CellView<std::optional<std::string>> testerError() { return CellView(testerError_); }

  // The core, once built; null before and outside the host.
  Recorder* recorder() const { return recorder_.get(); }

  // Starts everything; called once, by the root screen. It never fails: a
  // failure of the start ends up in `startError`.
  virtual Task<void> init();

  // With a core: a detection over the default install roots into `detection`,
  // `detecting` meanwhile. Fails with the detection's failure.
  Task<void> detect();
  // With a core: the folder dialog, then the detection of the chosen folder.
  // A cancelled dialog changes nothing.
  Task<void> pickFolder();
  // Chooses these folders (the core's useFolders), then clears `detection`
  // and `changingFolder`.
  Task<void> useFolders(std::vector<FolderCandidate> candidates);
  // The user asks to choose the game folder again: a fresh detection.
  void changeFolder();
  // The set-up's "Keep the current folder" ends a folder change.
  void setChangingFolder(bool changing) { changingFolder_.set(changing); }
  // Opens `url` in the system browser; nothing for an empty one.
  void openPage(std::string url);
  void signIn();
  void cancelSignIn();
  Task<void> signOut();
  // The account's check, a forced rescan, then both update checks.
  Task<void> checkNow();
  // A release of the addon or the app was announced.
  void onRelease(CheckKind kind);
  // Turns autostart on or off, then reads it back into `autostart` (also when
  // that failed, whose failure then reaches the caller).
  Task<void> setAutostart(bool on);
  Task<void> installApp();
  virtual Task<void> setAutoAppUpdate(bool on);
  virtual Task<void> setWorldPaths(bool on);
  // Completes with whether the service took the change.
  virtual Task<bool> setTester(bool on);

 protected:
  // Sets `view` to `source`'s value now and on every set, for the page's life.
  template <typename T>
  void follow(ValueCell<T>& source, ValueCell<T>& view) {
    follows_.push_back(source.subscribe([&view](const T& value) { view.set(value); }));
  }

 private:
  class TrayCheck final : public TrayOwner {
   public:
    explicit TrayCheck(RecorderService& service) : service_(service) {}
    void checkNow() override;

   private:
    RecorderService& service_;
  };

  Task<void> start();
  void followCore();
  Task<bool> windowWanted();
  void keepTooltip();

  RecorderSettings settings_;
  std::optional<RecorderHost> host_;
  TrayCheck trayCheck_{*this};
  std::unique_ptr<Recorder> recorder_;

 protected:
  // The values the screens see. In the host they follow the core's; a service
  // outside it (the example screens') sets them itself.
  ValueCell<bool> ready_{false};
  ValueCell<std::optional<std::string>> startError_;
  ValueCell<std::optional<DetectionResult>> detection_;
  ValueCell<bool> detecting_{false};
  ValueCell<std::optional<bool>> autostart_;
  ValueCell<std::string> version_;
  ValueCell<bool> changingFolder_{false};
  ValueCell<std::optional<std::string>> preview_;
  ValueCell<bool> setupAtStart_{false};

  ValueCell<AccountState> account_;
  ValueCell<AddonStatus> addon_;
  ValueCell<UploadStatus> uploads_;
  ValueCell<std::optional<FolderRecord>> folder_;
  ValueCell<std::vector<OtherGame>> others_;
  ValueCell<std::vector<FolderRecord>> extraFolders_;
  ValueCell<std::optional<FolderRecord>> folderToChooseAgain_;
  ValueCell<AppUpdateStatus> app_;
  ValueCell<EventStreamState> live_{EventStreamState::off};
  ValueCell<bool> playing_{false};
  ValueCell<bool> worldPaths_{false};
  ValueCell<bool> tester_{true};
  ValueCell<std::optional<std::string>> testerError_;

 private:
  std::vector<Subscription> follows_;  // the views' and the tooltip's, for the page's life
};

}  // namespace quillmark
