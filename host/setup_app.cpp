#include "host/host.hpp"

#include "host/host_settings_store.hpp"
#include "platform/linux/app_folders.hpp"
#include "platform/linux/atomic_file.hpp"
#include "platform/log.hpp"
#include "platform/persisted_scope.hpp"
#include "platform/vault/snapshot.hpp"
#include "platform/vault/snapshot_file.hpp"
#include "platform/vault/vault_service.hpp"
#include "ui/text/paths.hpp"

#include <memory>
#include <string>
#include <vector>

namespace quillmark {

namespace {

// A save cut short by a crash leaves its temporary file beside the state file.
// This is the one running instance and nothing of this run has saved yet, so
// every such file is stale.
void removeStaleSaves(std::string_view identifier) {
  auto log = [](const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) writeToLog(problem);
  };
  log(removeStaleTemporaries(PersistedScope::defaultFile(identifier)));
  log(removeStaleTemporaries(HostSettingsStore::defaultFile(identifier)));
  log(removeStaleTemporaries(vaultSaltFile(identifier)));
  // The token vault's snapshot, where the interface keeps it.
  log(removeStaleSnapshotTemporaries(joinPath(appDataFolder(identifier), "token.hold")));
}

}  // namespace

std::string vaultSaltFile(std::string_view identifier) {
  return joinPath(appLocalDataFolder(identifier), "salt.txt");
}

void setup_app(Application& application) {
  const std::string& identifier = application.context().package.identifier;
  removeStaleSaves(identifier);
  // Only the path is fixed: the file is read, or made, when the vault first
  // derives a key, so the folder need not exist yet.
  application.addService(
      std::make_unique<VaultService>(vaultSaltFile(identifier), kSnapshotWorkFactor));
}

}  // namespace quillmark
