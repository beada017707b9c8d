// TokenVault (the `tokens` dependency): the bearer token, kept in the host's
// encrypted vault so that the computer stays signed in across starts. The vault
// is the snapshot file "token.hold" in the program's application data folder,
// opened with the build's pass phrase; the token is the record "token" of the
// client "recorder".
//
// The first get() or set() of a run opens the vault (initialise, then load the
// client, creating it when it is missing), and every later call, concurrent ones
// included, waits for that same opening. Its outcome is kept for the run: after
// a failed opening (a damaged or foreign file, another pass phrase or salt),
// every call fails the same way without trying again. The host refuses to open
// a vault twice in one process, so the host's port lives as long as the process,
// not as long as a page.
//
// Subclasses map the protected operations onto the host's vault service; each
// may fail, and the failure reaches the caller unchanged. Loop thread only; the
// object must outlive its operations.
#pragma once

#include "ui/async/task.hpp"

#include <optional>
#include <string>

namespace quillmark {

class TokenVault {
 public:
  TokenVault() = default;
  TokenVault(const TokenVault&) = delete;
  TokenVault& operator=(const TokenVault&) = delete;
  virtual ~TokenVault() = default;

  // The stored token, or none when there is no record or it holds no bytes.
  Task<std::optional<std::string>> get();

  // Stores a non-empty token in place of any earlier one; none or the empty
  // text removes the record (a removal that fails, as when there is no record,
  // is ignored). Completes once the vault has been saved.
  Task<void> set(std::optional<std::string> token);

 protected:
  // The program's application data folder.
  virtual Task<std::string> dataFolder() = 0;
  // The host's vault operations, each addressed by the snapshot's path.
  virtual Task<void> initialiseVault(std::string snapshotPath, std::string passphrase) = 0;
  virtual Task<void> loadClient(std::string snapshotPath, std::string client) = 0;
  virtual Task<void> createClient(std::string snapshotPath, std::string client) = 0;
  virtual Task<std::optional<std::string>> readRecord(std::string snapshotPath, std::string client,
                                                      std::string key) = 0;
  virtual Task<void> writeRecord(std::string snapshotPath, std::string client, std::string key,
                                 std::string bytes) = 0;
  virtual Task<void> removeRecord(std::string snapshotPath, std::string client,
                                  std::string key) = 0;
  virtual Task<void> save(std::string snapshotPath) = 0;

 private:
  // The opening of this run; gives the snapshot's path.
  Task<std::string> open();
  Task<std::string> openVault();

  std::optional<Task<std::string>> opening_;
};

}  // namespace quillmark
