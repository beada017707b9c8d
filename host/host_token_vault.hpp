// HostTokenVault: the token vault port over the host's VaultService. The set-up
// step registers that service once the window exists, so the port looks it up
// on the application when it is first used. The vault opens once per process
// and the service refuses to open it again, so one port serves the whole
// process (the interface is one per process too). Loop thread only; the
// application must outlive it.
#pragma once

#include "platform/linux/application.hpp"
#include "platform/vault/vault_service.hpp"
#include "ui/service/token_vault.hpp"

namespace quillmark {

class HostTokenVault final : public TokenVault {
 public:
  explicit HostTokenVault(Application& application) : application_(application) {}

 protected:
  // The application data folder of the program, where "token.hold" lies.
  Task<std::string> dataFolder() override;
  Task<void> initialiseVault(std::string snapshotPath, std::string passphrase) override;
  Task<void> loadClient(std::string snapshotPath, std::string client) override;
  Task<void> createClient(std::string snapshotPath, std::string client) override;
  Task<std::optional<std::string>> readRecord(std::string snapshotPath, std::string client,
                                              std::string key) override;
  Task<void> writeRecord(std::string snapshotPath, std::string client, std::string key,
                         std::string bytes) override;
  Task<void> removeRecord(std::string snapshotPath, std::string client, std::string key) override;
  Task<void> save(std::string snapshotPath) override;

 private:
  // Throws when the set-up step has not registered the service yet.
  VaultService& service();

  Application& application_;
  VaultService* service_ = nullptr;
};

}  // namespace quillmark
