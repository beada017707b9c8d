// The program's per-user folders on Linux, named after the application
// identifier. The application data folder ($XDG_CONFIG_HOME/<identifier>, else
// ~/.config/<identifier>) holds the settings, the vault and the granted folders;
// the local application data folder ($XDG_DATA_HOME/<identifier>, else
// ~/.local/share/<identifier>) holds the vault's salt. The desktop's autostart
// folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) holds the
// autostart entry. None is created here.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

// Throws std::runtime_error when neither the XDG variable (an absolute path) nor
// a home folder is known.
std::string appDataFolder(std::string_view identifier);
std::string appLocalDataFolder(std::string_view identifier);
std::string autostartFolder();

}  // namespace quillmark
