// VaultService: the host's encrypted vault, a service of the window shell. Its
// operations, each addressed by the path of a vault's snapshot file, are called
// on the loop thread and complete their task there; the work itself (key
// derivation, scrypt, file access) runs on the service's one worker thread, in
// the order the operations were called, so overlapping calls on one vault never
// interleave: each sees the state the earlier ones left, and a save writes one
// consistent snapshot. Pass phrases and keys are wiped after use and appear in
// no message. Call it on the loop thread only. It must stop before that loop
// goes: stopping (or going) waits for the operation that is running and drops
// the queued ones (their tasks never finish).
#pragma once

#include "platform/linux/shell_service.hpp"
#include "platform/vault/vaults.hpp"
#include "platform/worker_pool.hpp"
#include "ui/async/task.hpp"

#include <optional>
#include <string>

namespace quillmark {

class VaultService final : public ShellService {
 public:
  // Keys come from pass phrases with the salt in the file at `saltPath`, which
  // is read, or made, only when a vault is first initialised. Saves use scrypt
  // at `workFactor`: kSnapshotWorkFactor in the program, less in tests.
  VaultService(std::string saltPath, int workFactor) : vaults_(std::move(saltPath), workFactor) {}
  void initialise(Application&) override {}
  void stop() override { pool_.stop(); }

  // Fixed at construction, so any thread may read it.
  const std::string& saltPath() const { return vaults_.saltPath(); }

  // See Vaults for what each operation does and when it fails.
  Task<void> initialiseVault(std::string snapshotPath, std::string passphrase);
  Task<void> loadClient(std::string snapshotPath, std::string client);
  Task<void> createClient(std::string snapshotPath, std::string client);
  Task<std::optional<std::string>> readRecord(std::string snapshotPath, std::string client,
                                              std::string key);
  Task<void> writeRecord(std::string snapshotPath, std::string client, std::string key,
                         std::string bytes);
  Task<void> removeRecord(std::string snapshotPath, std::string client, std::string key);
  Task<void> save(std::string snapshotPath);

 private:
  Vaults vaults_;       // the worker thread's only
  WorkerPool pool_{1};  // last, so running work ends before the vaults go
};

}  // namespace quillmark
