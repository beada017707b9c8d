/*
 * Turns an AppUpdateStatus into the one status line the screens show, or none. appUpdateLine picks
 * the wording by state and names `latest`, or "the new version" when it is unset. readyLine adds
 * the reason a downloaded update is waiting.
 */
#include "ui/shell/app_update_status.hpp"

namespace quillmark {

namespace {

std::string readyLine(const std::string& v, const std::optional<InstallHold>& hold) {
  if (!hold) return "Quillmark " + v + " is ready.";
  switch (*hold) {
    case InstallHold::Upload:
      return "Quillmark " + v + " installs after this upload.";
    case InstallHold::Addon:
      return "Quillmark " + v + " installs after the addon update.";
    case InstallHold::SignIn:
      return "Quillmark " + v + " installs once you are signed in.";
    case InstallHold::Window:
      return "Quillmark " + v + " is ready; it installs when you close this window.";
  }
  // Reached only for an InstallHold value outside the four cases, which falls back to the plain
  // ready wording.
  return "Quillmark " + v + " is ready.";
}

}  // namespace

std::optional<std::string> appUpdateLine(const AppUpdateStatus& status) {
  const std::string v = status.latest.value_or("the new version");
  switch (status.state) {
    case AppUpdateState::Downloading:
      return "Downloading Quillmark " + v + "\u2026";
    case AppUpdateState::Ready:
      return readyLine(v, status.waitingFor);
    case AppUpdateState::Installing:
      return "Installing Quillmark " + v + "; it starts again by itself.";
    case AppUpdateState::Available:
      return "Quillmark " + v + " is available.";
    case AppUpdateState::Error:
      // A stored message, such as the failure lines the updater writes, wins over the generic
      // text.
      return status.message.value_or("The app could not update itself; it tries again later.");
    case AppUpdateState::Idle:
    case AppUpdateState::UpToDate:
      // Idle and up-to-date stay silent except after an install took in this run. For example,
      // updatedFrom "1.2" with current "1.3" gives "Updated to 1.3.".
      if (status.updatedFrom && status.current) return "Updated to " + *status.current + ".";
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quillmark
