// Where the program keeps its files for the user, after the XDG base
// directory rules: $XDG_CONFIG_HOME and $XDG_DATA_HOME when they hold
// absolute paths, else ~/.config and ~/.local/share. Read from the environment
// on every call.
#pragma once

#include <string>

namespace quillmark {

// The per-user application data folder of the program (settings, vault,
// folder grants): the configuration home joined with the identifier.
std::string appDataFolder();

// The per-user local application data folder of the program (the vault's salt).
std::string localAppDataFolder();

// The folder of the desktop's autostart entries.
std::string autostartFolder();

}  // namespace quillmark
