/*
 * Builds the per-user folder paths from the XDG variables, with fallbacks below the home folder;
 * nothing on disk is created or checked.
 */
#include "platform/linux/app_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace quillmark {

namespace {

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  // An unset, empty or relative HOME is passed over for the password database's entry.
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = ::getpwuid(::getuid());
  if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') return entry->pw_dir;
  throw std::runtime_error("no home folder is known for this user");
}

// The XDG base-directory rule: the variable when it holds an absolute path,
// else the fallback below the home folder.
std::string baseFolder(const char* variable, std::string_view fallback) {
  const char* value = std::getenv(variable);
  // An unset, empty or relative value gives the fallback: with XDG_DATA_HOME unset and home
  // /home/a, appLocalDataFolder("x") gives /home/a/.local/share/x.
  if (value != nullptr && value[0] == '/') return value;
  return homeFolder() + "/" + std::string(fallback);
}

}  // namespace

std::string appDataFolder(std::string_view identifier) {
  return baseFolder("XDG_CONFIG_HOME", ".config") + "/" + std::string(identifier);
}

std::string autostartFolder() { return baseFolder("XDG_CONFIG_HOME", ".config") + "/autostart"; }

std::string appLocalDataFolder(std::string_view identifier) {
  return baseFolder("XDG_DATA_HOME", ".local/share") + "/" + std::string(identifier);
}

}  // namespace quillmark
