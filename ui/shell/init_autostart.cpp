#include "ui/shell/init_autostart.hpp"

namespace quillmark {

// Enables autostart once, recorded by a settings flag. Only a stored true skips the step, and the
// flag is written only after the check and enabling succeeded.
Task<void> initAutostart(Autostart& autostart, SettingsStore& store) {
  try {
    std::optional<nlohmann::json> marker = co_await store.get("autostartInitialised");
    if (marker && *marker == nlohmann::json(true)) co_return;
    if (!co_await autostart.isEnabled()) co_await autostart.enable();
    co_await store.set("autostartInitialised", true);
  } catch (...) {
    // Tried again at the next start.
  }
}

}  // namespace quillmark
