// FakeTokenVault: the token vault port over a vault in memory, for unit tests.
// The port's own logic (the one opening per run and its kept failure, the
// removal on an empty set, the save after every set) is the real one; only the
// host's vault is played here. `token` is the record the host would hold (tests
// may set it before the first call and look at it after). Each host operation
// completes on a later loop turn, and can be made to fail:
//   - openFailure: initialising the vault fails, as for a damaged file;
//   - getFailure: reading the record fails;
//   - setFailure: writing or removing the record and saving fail.
// Loop thread only.
#pragma once

#include "ui/service/token_vault.hpp"

#include <functional>
#include <optional>
#include <string>

namespace quillmark::testing {

class FakeTokenVault final : public TokenVault {
 public:
  // A vault that holds `stored`, as a sign-in saved it, or a new one.
  explicit FakeTokenVault(std::optional<std::string> stored = std::nullopt)
      : token(std::move(stored)), hasClient(token.has_value()) {}

  std::optional<std::string> token;
  bool hasClient;  // the vault holds the client "recorder"
  std::optional<std::string> openFailure;
  std::optional<std::string> getFailure;
  std::optional<std::string> setFailure;
  // Runs when a record has been written, before the save: a test acts in the
  // middle of a store.
  std::function<void()> onWritten;

  // What the port asked of the host.
  int initialisations = 0;
  int clientsCreated = 0;
  int saves = 0;
  std::string snapshotPath;
  std::string passphrase;

 protected:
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
};

}  // namespace quillmark::testing
