// Fakes of the ports the interface's shell reaches the host by: the window,
// the notification area, process control, the command line and the folder
// dialog. Each records what it was asked and answers on a later turn of the
// loop; `failure` (where there is one) makes its operations fail with that
// message. Loop thread only.
#pragma once

#include "ui/ports/app_window.hpp"
#include "ui/ports/folder_chooser.hpp"
#include "ui/ports/notification_area.hpp"
#include "ui/ports/parsed_command_line.hpp"
#include "ui/ports/process_control.hpp"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::testing {

// The window: every call by name ("show", "hide", "unminimize", "focus",
// "minimize", "close"), `visible` kept as show and hide leave it. A close
// request goes to the listener the code under test put in place.
class FakeAppWindow final : public AppWindow {
 public:
  Task<bool> isVisible() override;
  Task<void> show() override;
  Task<void> hide() override;
  Task<void> minimize() override;
  Task<void> unminimize() override;
  Task<void> setFocus() override;
  Task<void> close() override;
  Task<void> onCloseRequested(CloseListener listener) override;

  // What the system's close does; true when the window is kept.
  bool requestClose();

  std::vector<std::string> calls;
  bool visible = false;
  CloseListener closeListener;
  std::optional<std::string> failure;

 private:
  Task<void> record(std::string call);
};

// The tray host: each icon made, with its tooltips.
class FakeTrayHost final : public NotificationArea {
 public:
  struct Icon {
    TrayIconOptions options;
    MouseListener onMouse;
    MenuListener onMenu;
    std::vector<std::string> tooltips;
    bool removed = false;
  };

  Task<std::shared_ptr<TrayIcon>> createIcon(TrayIconOptions options, MouseListener onMouse,
                                             MenuListener onMenu) override;

  std::deque<Icon> icons;
  std::optional<std::string> failure;  // creating an icon fails
  bool tooltipFails = false;
};

class FakeProcessControl final : public ProcessControl {
 public:
  Task<void> exit(int code) override;
  Task<void> relaunch() override;

  std::vector<int> exits;
  int relaunches = 0;
};

// The parsed command line: `minimized` as given; `failure` as for arguments
// that do not match the declaration.
class FakeCommandLine final : public ParsedCommandLine {
 public:
  Task<CommandLineMatches> matches() override;

  bool minimized = false;
  int asked = 0;
  std::optional<std::string> failure;
};

// The folder dialog: answers each ask with the next of `answers` (none: the
// user cancelled), or fails when none is left; records the titles.
class FakeFolderChooser final : public FolderChooser {
 public:
  Task<std::optional<std::string>> chooseFolder(std::string title) override;

  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> titles;
};

}  // namespace quillmark::testing
