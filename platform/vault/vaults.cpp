/*
 * Vaults keeps open_, a map from snapshot path to the key derived for that vault and its in-memory
 * VaultState. A path must be initialised before any other operation on it; every later call finds
 * the vault through open() and throws runtime_error when there is none. Changes stay in memory
 * until save encodes the whole state and writes the file.
 */
#include "platform/vault/vaults.hpp"

#include "platform/vault/secret_bytes.hpp"
#include "platform/vault/snapshot.hpp"
#include "platform/vault/snapshot_file.hpp"
#include "platform/vault/vault_key.hpp"

#include <stdexcept>
#include <utility>

namespace quillmark {

namespace {

// The records of `client` in `vault` (const or not); fails when there is no such client.
template <typename Vault>
auto& recordsOf(Vault& vault, const std::string& snapshotPath, const std::string& client) {
  // A const vault gives const records because the return type is deduced as auto&.
  auto found = vault.state.clients.find(client);
  if (found == vault.state.clients.end()) {
    throw std::runtime_error("the vault " + snapshotPath + " holds no client " + client);
  }
  return found->second;
}

}  // namespace

void Vaults::initialise(const std::string& snapshotPath, const SecretBytes& passphrase) {
  // The check comes before key derivation, so a second initialise fails before it reads the salt
  // or does the slow hashing.
  if (open_.count(snapshotPath) != 0) {
    throw std::runtime_error("the vault " + snapshotPath + " is open already");
  }
  // This may create the salt file on the first initialise.
  SecretBytes key = deriveVaultKey(passphrase.view(), readOrMakeSalt(saltPath_));
  VaultState state;
  if (std::optional<std::string> bytes = readSnapshotFile(snapshotPath)) {
    // Only decoding failures get the path prefix; failures while deriving the key or reading the
    // file propagate as they are.
    try {
      state = decodeSnapshot(key, *bytes);
    } catch (const std::exception& e) {
      throw std::runtime_error("cannot open the vault " + snapshotPath + ": " + e.what());
    }
  }
  // The vault is entered into open_ only after every step has succeeded, so a failure leaves no
  // entry behind.
  open_.emplace(snapshotPath, OpenVault{std::move(key), std::move(state)});
}

void Vaults::loadClient(const std::string& snapshotPath, const std::string& client) {
  // The records are looked up only for their check; loading changes no state.
  recordsOf(open(snapshotPath), snapshotPath, client);
}

void Vaults::createClient(const std::string& snapshotPath, const std::string& client) {
  OpenVault& vault = open(snapshotPath);
  // emplace never replaces an existing client, so a duplicate keeps its records and the call
  // throws.
  if (!vault.state.clients.emplace(client, VaultRecords{}).second) {
    throw std::runtime_error("the vault " + snapshotPath + " has a client " + client + " already");
  }
}

std::optional<std::string> Vaults::readRecord(const std::string& snapshotPath,
                                              const std::string& client,
                                              const std::string& key) const {
  const VaultRecords& records = recordsOf(open(snapshotPath), snapshotPath, client);
  auto found = records.find(key);
  if (found == records.end()) return std::nullopt;
  return found->second;
}

void Vaults::writeRecord(const std::string& snapshotPath, const std::string& client,
                         const std::string& key, std::string bytes) {
  // operator[] inserts an empty value for a new key, so the wipe below then has nothing to clear.
  std::string& value = recordsOf(open(snapshotPath), snapshotPath, client)[key];
  wipe(value);  // the value it replaces
  value = std::move(bytes);
}

void Vaults::removeRecord(const std::string& snapshotPath, const std::string& client,
                          const std::string& key) {
  VaultRecords& records = recordsOf(open(snapshotPath), snapshotPath, client);
  auto found = records.find(key);
  if (found == records.end()) {
    throw std::runtime_error("the vault " + snapshotPath + " holds no record " + key +
                             " for client " + client);
  }
  // The old value is wiped before its map node is freed.
  wipe(found->second);
  records.erase(found);
}

void Vaults::save(const std::string& snapshotPath) const {
  const OpenVault& vault = open(snapshotPath);
  // Each save encodes the full state at workFactor_; the vault stays open afterwards.
  writeSnapshotFile(snapshotPath, encodeSnapshot(vault.key, vault.state, workFactor_));
}

const Vaults::OpenVault& Vaults::open(const std::string& snapshotPath) const {
  auto found = open_.find(snapshotPath);
  if (found == open_.end()) {
    throw std::runtime_error("the vault " + snapshotPath + " is not initialised");
  }
  return found->second;
}

Vaults::OpenVault& Vaults::open(const std::string& snapshotPath) {
  // The non-const overload reuses the const lookup; casting the result back is permitted because
  // *this is not itself const.
  return const_cast<OpenVault&>(std::as_const(*this).open(snapshotPath));
}

}  // namespace quillmark
