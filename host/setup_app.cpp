#include "host/host.hpp"

#include "platform/linux/app_folders.hpp"
#include "platform/vault/snapshot.hpp"
#include "platform/vault/vault_service.hpp"
#include "ui/core/paths.hpp"

#include <memory>

namespace quillmark {

std::string vaultSaltFile(std::string_view identifier) {
  return joinPath(appLocalDataFolder(identifier), "salt.txt");
}

void setup_app(Application& application) {
  // Only the path is fixed: the file is read, or made, when the vault first
  // derives a key, so the folder need not exist yet.
  std::string saltFile = vaultSaltFile(application.context().package.identifier);
  application.addService(std::make_unique<VaultService>(std::move(saltFile), kSnapshotWorkFactor));
}

}  // namespace quillmark
