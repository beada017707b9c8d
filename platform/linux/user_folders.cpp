/*
 * Resolves the program's per-user folders from the environment on each call: each function reads
 * its XDG variable, falls back to a fixed subfolder of the home folder, and joins the program's
 * identifier or "autostart" to the result.
 */
#include "platform/linux/user_folders.hpp"

#include "quillmark/build_settings.hpp"
#include "ui/core/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace quillmark {

namespace {

std::string homeFolder() {
  // HOME counts only when it holds an absolute path; otherwise the password database entry of the
  // real user is used, and with neither the call throws, so a folder function can throw
  // std::runtime_error when its XDG variable is unset.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  throw std::runtime_error("cannot find the home folder");
}

// An XDG variable counts only when it holds an absolute path.
std::string xdgFolder(const char* variable, const char* fallbackBelowHome) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  return joinPath(homeFolder(), fallbackBelowHome);
}

}  // namespace

std::string appDataFolder() {
  return joinPath(xdgFolder("XDG_CONFIG_HOME", ".config"), build::kIdentifier);
}

std::string localAppDataFolder() {
  return joinPath(xdgFolder("XDG_DATA_HOME", ".local/share"), build::kIdentifier);
}

std::string autostartFolder() { return joinPath(xdgFolder("XDG_CONFIG_HOME", ".config"), "autostart"); }

}  // namespace quillmark
