// HostAppUpdates: the interface's AppUpdates over the host's Updater. An
// install takes the tray icon away first, since the installer may end the
// process, and puts it back with the same owner when the install fails; a
// relaunch goes through the process control, which saves the settings first.
//
// Ownership: the Updater belongs to the updater service and lives as long as
// the application, so it outlives every page and every handle. The tray and
// the process control belong to the per-page interface, which also owns this
// port and the app updater that uses it; the port only borrows them, and goes
// with them when the page goes. Loop thread only.
#pragma once

#include "platform/updater/updater.hpp"
#include "ui/ports/app_updates.hpp"
#include "ui/ports/process_control.hpp"
#include "ui/shell/tray.hpp"

namespace quillmark {

class HostAppUpdates final : public AppUpdates {
 public:
  HostAppUpdates(Updater& updater, Tray& tray, ProcessControl& process)
      : updater_(updater), tray_(tray), process_(process) {}

  Task<std::string> currentVersion() override;
  Task<std::shared_ptr<UpdateHandle>> check() override;
  Task<void> relaunch() override;

 private:
  Updater& updater_;
  Tray& tray_;
  ProcessControl& process_;
};

}  // namespace quillmark
