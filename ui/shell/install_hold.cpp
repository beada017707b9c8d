/*
 * Picks the reason, if any, that holds a downloaded app update. Upload, addon and sign-in state
 * are checked in that order, and the window is asked about last.
 */
#include "ui/shell/install_hold.hpp"

namespace quillmark {

Task<std::optional<InstallHold>> appInstallHold(InstallQuiet quiet,
                                                std::function<Task<bool>()> windowVisible) {
  if (!quiet.queueQuiet) co_return InstallHold::Upload;
  if (quiet.addonBusy) co_return InstallHold::Addon;
  if (quiet.signingIn) co_return InstallHold::SignIn;
  // With a folder chosen the window never holds the install, so visibility is not asked.
  if (quiet.folderChosen) co_return std::nullopt;
  bool visible = co_await windowVisible();
  if (visible) co_return InstallHold::Window;
  co_return std::nullopt;
}

Task<bool> windowVisible(WindowVisibility* window) {
  if (window == nullptr) co_return false;
  try {
    co_return co_await window->isVisible();
  } catch (...) {
    co_return true;
  }
}

}  // namespace quillmark
