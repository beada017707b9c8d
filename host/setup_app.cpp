#include "host/host.hpp"

#include "quillmark/build_settings.hpp"
#include "ui/core/paths.hpp"

#include <glib.h>

#include <stdexcept>

namespace quillmark {

namespace {

// The per-user local application data folder of this program.
std::string localAppDataFolder() {
  const char* data = g_get_user_data_dir();
  if (data == nullptr || !g_path_is_absolute(data)) {
    throw std::runtime_error("the local application data folder cannot be resolved");
  }
  return joinPath(data, std::string(build::kIdentifier));
}

}  // namespace

std::string vaultSaltFile() { return joinPath(localAppDataFolder(), "salt.txt"); }

void setup_app(Application&) {
  // Only the path is fixed: the file is read, or made, when the vault first
  // derives a key, so the folder need not exist yet.
  vaultSaltFile();
}

}  // namespace quillmark
