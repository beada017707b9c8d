/*
 * Each VaultService operation moves its arguments into a closure and gives it to offLoop on the
 * service's one-thread pool, so the matching Vaults call runs on that worker in the order the
 * operations were called. Whatever the call returns or throws then finishes the returned task on
 * the loop that called it.
 */
#include "platform/vault/vault_service.hpp"

#include <memory>

namespace quillmark {

Task<void> VaultService::initialiseVault(std::string snapshotPath, std::string passphrase) {
  // Held where moving hands the buffer over, and wiped once the key is made.
  auto secret = std::make_shared<SecretBytes>(passphrase);
  // The caller's string is wiped as soon as the SecretBytes has been made from it, so only the
  // shared secret reaches the worker.
  wipe(passphrase);
  // The closure owns the shared_ptr, so the secret lives until the closure is destroyed: after it
  // runs on the worker, or when stop drops it unrun.
  return offLoop(pool_, [this, snapshotPath = std::move(snapshotPath), secret = std::move(secret)] {
    vaults_.initialise(snapshotPath, *secret);
  });
}

Task<void> VaultService::loadClient(std::string snapshotPath, std::string client) {
  return offLoop(pool_, [this, snapshotPath = std::move(snapshotPath), client = std::move(client)] {
    vaults_.loadClient(snapshotPath, client);
  });
}

Task<void> VaultService::createClient(std::string snapshotPath, std::string client) {
  return offLoop(pool_, [this, snapshotPath = std::move(snapshotPath), client = std::move(client)] {
    vaults_.createClient(snapshotPath, client);
  });
}

Task<std::optional<std::string>> VaultService::readRecord(std::string snapshotPath,
                                                          std::string client, std::string key) {
  // The optional that readRecord returns becomes the value of the task; an absent key resolves to
  // nullopt and does not reject the task.
  return offLoop(pool_, [this, snapshotPath = std::move(snapshotPath), client = std::move(client),
                         key = std::move(key)] { return vaults_.readRecord(snapshotPath, client, key); });
}

Task<void> VaultService::writeRecord(std::string snapshotPath, std::string client, std::string key,
                                     std::string bytes) {
  return offLoop(pool_, [this, snapshotPath = std::move(snapshotPath), client = std::move(client),
                         key = std::move(key), bytes = std::move(bytes)]() mutable {
    vaults_.writeRecord(snapshotPath, client, key, std::move(bytes));
  });
}

Task<void> VaultService::removeRecord(std::string snapshotPath, std::string client,
                                      std::string key) {
  return offLoop(pool_, [this, snapshotPath = std::move(snapshotPath), client = std::move(client),
                         key = std::move(key)] { vaults_.removeRecord(snapshotPath, client, key); });
}

Task<void> VaultService::save(std::string snapshotPath) {
  // The saved snapshot holds the state left by every operation queued before this one.
  return offLoop(pool_, [this, snapshotPath = std::move(snapshotPath)] { vaults_.save(snapshotPath); });
}

}  // namespace quillmark
