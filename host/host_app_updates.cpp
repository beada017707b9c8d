/*
 * HostAppUpdates asks the Updater for an offer and, when there is one, wraps it in a
 * HostUpdateHandle that borrows the tray. The handle passes version, download and close straight
 * to the offered update. Its install removes the tray icon before the installer runs, recreates it
 * with the same owner if the install fails, then rethrows that failure.
 */
#include "host/host_app_updates.hpp"

#include "platform/updater/offered_update.hpp"

#include <exception>
#include <utility>

namespace quillmark {

namespace {

class HostUpdateHandle final : public UpdateHandle {
 public:
  HostUpdateHandle(std::shared_ptr<OfferedUpdate> offered, Tray& tray)
      : offered_(std::move(offered)), tray_(tray) {}

  std::string version() const override { return offered_->version(); }
  Task<void> download() override { return offered_->download(); }
  Task<void> install() override;
  Task<void> close() override {
    offered_->close();
    return readyTask();
  }

 private:
  std::shared_ptr<OfferedUpdate> offered_;
  Tray& tray_;
};

Task<void> HostUpdateHandle::install() {
  co_await tray_.removeTray();
  // The failure is kept and rethrown later because C++ does not allow co_await inside a catch
  // handler, and recreating the tray needs a co_await.
  std::exception_ptr failure;
  try {
    co_await offered_->install();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // The program goes on, so its icon comes back, if it had one this run.
  if (TrayOwner* owner = tray_.owner()) {
    // A failure to recreate the tray is swallowed, so the caller sees the install's own failure.
    try {
      co_await tray_.createTray(*owner);
    } catch (...) {
    }
  }
  std::rethrow_exception(failure);
}

}  // namespace

Task<std::string> HostAppUpdates::currentVersion() { return readyTask(updater_.currentVersion()); }

Task<std::shared_ptr<UpdateHandle>> HostAppUpdates::check() {
  std::shared_ptr<OfferedUpdate> offered = co_await updater_.check();
  if (!offered) co_return nullptr;
  co_return std::make_shared<HostUpdateHandle>(std::move(offered), tray_);
}

Task<void> HostAppUpdates::relaunch() { return process_.relaunch(); }

}  // namespace quillmark
