#include "host/host.hpp"

#include "platform/linux/app_folders.hpp"
#include "ui/core/paths.hpp"

namespace quillmark {

std::string vaultSaltFile(std::string_view identifier) {
  return joinPath(appLocalDataFolder(identifier), "salt.txt");
}

void setup_app(Application& application) {
  // Only the path is fixed: the file is read, or made, when the vault first
  // derives a key, so the folder need not exist yet.
  vaultSaltFile(application.context().package.identifier);
}

}  // namespace quillmark
