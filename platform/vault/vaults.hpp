// Vaults: the vaults that are open in this process, each addressed by the path
// of its snapshot file and holding its key and its state until the process
// ends. These are the vault service's seven operations, done at once and
// blocking (key derivation, scrypt, file access). Not thread-safe: the vault
// service calls it from its one worker thread, so operations run one at a time
// in the order they were asked for.
#pragma once

#include "platform/vault/secret_bytes.hpp"
#include "platform/vault/vault_state.hpp"

#include <map>
#include <optional>
#include <string>

namespace quillmark {

class Vaults {
 public:
  // Keys come from pass phrases with the salt in the file at `saltPath`; saves
  // seal snapshots with scrypt at `workFactor` (kSnapshotWorkFactor in the
  // program). Reading takes any factor the age reader accepts.
  Vaults(std::string saltPath, int workFactor)
      : saltPath_(std::move(saltPath)), workFactor_(workFactor) {}
  Vaults(const Vaults&) = delete;
  Vaults& operator=(const Vaults&) = delete;

  const std::string& saltPath() const { return saltPath_; }

  // Derives the key and loads the snapshot when the file exists (else the vault
  // starts empty). Fails, opening nothing, when the key cannot be derived or an
  // existing file cannot be read, decrypted or understood; also when the vault
  // is open already, since a reload would drop what was not saved.
  void initialise(const std::string& snapshotPath, const SecretBytes& passphrase);

  // Fails when the vault holds no such client.
  void loadClient(const std::string& snapshotPath, const std::string& client);
  // Fails when the vault holds that client already: its records are kept.
  void createClient(const std::string& snapshotPath, const std::string& client);

  // Records of a client that the vault holds; each fails otherwise.
  std::optional<std::string> readRecord(const std::string& snapshotPath, const std::string& client,
                                        const std::string& key) const;
  void writeRecord(const std::string& snapshotPath, const std::string& client,
                   const std::string& key, std::string bytes);
  // Fails when there is no such record.
  void removeRecord(const std::string& snapshotPath, const std::string& client,
                    const std::string& key);

  // Writes the whole snapshot file anew.
  void save(const std::string& snapshotPath) const;

 private:
  struct OpenVault {
    SecretBytes key;
    VaultState state;
  };

  const OpenVault& open(const std::string& snapshotPath) const;
  OpenVault& open(const std::string& snapshotPath);

  std::string saltPath_;
  int workFactor_;
  std::map<std::string, OpenVault> open_;
};

}  // namespace quillmark
