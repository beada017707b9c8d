/*
 * Forwards each vault operation to the application's VaultService, which service() finds on first
 * use and then caches. Only the data folder is worked out without the service, from the package
 * identifier.
 */
#include "host/host_token_vault.hpp"

#include "platform/linux/app_folders.hpp"

#include <stdexcept>

namespace quillmark {

Task<std::string> HostTokenVault::dataFolder() {
  // Comes from the package identifier alone, so it works even before the vault service is
  // registered.
  co_return appDataFolder(application_.context().package.identifier);
}

Task<void> HostTokenVault::initialiseVault(std::string snapshotPath, std::string passphrase) {
  // The service's task is returned as it is. Since this function is not a coroutine, a missing
  // service throws here, when it is called, rather than from the task.
  return service().initialiseVault(std::move(snapshotPath), std::move(passphrase));
}

Task<void> HostTokenVault::loadClient(std::string snapshotPath, std::string client) {
  return service().loadClient(std::move(snapshotPath), std::move(client));
}

Task<void> HostTokenVault::createClient(std::string snapshotPath, std::string client) {
  return service().createClient(std::move(snapshotPath), std::move(client));
}

Task<std::optional<std::string>> HostTokenVault::readRecord(std::string snapshotPath,
                                                            std::string client, std::string key) {
  return service().readRecord(std::move(snapshotPath), std::move(client), std::move(key));
}

Task<void> HostTokenVault::writeRecord(std::string snapshotPath, std::string client,
                                       std::string key, std::string bytes) {
  return service().writeRecord(std::move(snapshotPath), std::move(client), std::move(key),
                               std::move(bytes));
}

Task<void> HostTokenVault::removeRecord(std::string snapshotPath, std::string client,
                                        std::string key) {
  return service().removeRecord(std::move(snapshotPath), std::move(client), std::move(key));
}

Task<void> HostTokenVault::save(std::string snapshotPath) {
  return service().save(std::move(snapshotPath));
}

VaultService& HostTokenVault::service() {
  // Once found, the pointer is kept, so later calls skip the lookup; while the lookup finds
  // nothing, each call tries again.
  if (service_ == nullptr) service_ = application_.service<VaultService>();
  if (service_ == nullptr) {
    throw std::runtime_error("the encrypted vault cannot be used before the set-up step has run");
  }
  return *service_;
}

}  // namespace quillmark
