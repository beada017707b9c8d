// AppUpdateStatus: what the screens see of the app's self-update, and
// appUpdateLine, the status line they show for it.
#pragma once

#include <optional>
#include <string>

namespace quillmark {

enum class AppUpdateState { Idle, UpToDate, Available, Downloading, Ready, Installing, Error };

// Why a downloaded update waits to install.
enum class InstallHold { Upload, Addon, SignIn, Window };

struct AppUpdateStatus {
  AppUpdateState state = AppUpdateState::Idle;
  std::optional<std::string> current;  // the running version
  std::optional<std::string> latest;   // the version being handled
  bool autoUpdate = true;              // "Update Quillmark by itself"
  std::optional<InstallHold> waitingFor;  // while ready and held
  std::optional<std::string> message;     // while error
  std::optional<std::string> updatedFrom;  // set once an install took, for the whole run

  bool operator==(const AppUpdateStatus&) const = default;
};

// The line for `status`, or none when there is nothing to say.
std::optional<std::string> appUpdateLine(const AppUpdateStatus& status);

}  // namespace quillmark
