// AppUpdates (the `appUpdates` dependency): the interface's reach onto the
// host's self-updater. The interface decides when to check, download and
// install; finding a newer version, checking the package's signature and
// putting it in place are the host's. Failures are exceptions with the host's
// message. Loop thread only; the port must outlive its handles.
#pragma once

#include "ui/async/task.hpp"

#include <memory>
#include <string>

namespace quillmark {

// One update the feed offered.
class UpdateHandle {
 public:
  UpdateHandle() = default;
  UpdateHandle(const UpdateHandle&) = delete;
  UpdateHandle& operator=(const UpdateHandle&) = delete;
  virtual ~UpdateHandle() = default;

  virtual std::string version() const = 0;
  // Fetches the whole package and keeps it for install(); no progress.
  virtual Task<void> download() = 0;
  // Takes the tray icon away, installs what download() fetched and returns
  // (unless the install ends the process). When the install fails, the icon
  // comes back and the host's failure is rethrown.
  virtual Task<void> install() = 0;
  // Lets go of the handle and of any package the host keeps for it.
  virtual Task<void> close() = 0;
};

class AppUpdates {
 public:
  AppUpdates() = default;
  AppUpdates(const AppUpdates&) = delete;
  AppUpdates& operator=(const AppUpdates&) = delete;
  virtual ~AppUpdates() = default;

  // The running program's version.
  virtual Task<std::string> currentVersion() = 0;
  // Asks the update feed; null when it offers nothing newer.
  virtual Task<std::shared_ptr<UpdateHandle>> check() = 0;
  // Ends the process and starts the program again.
  virtual Task<void> relaunch() = 0;
};

}  // namespace quillmark
