/*
 * An in-memory host vault under the real TokenVault logic: each host operation completes through
 * later(), checks its own failure field on that turn, and only then updates token, hasClient and
 * the counters.
 */
#include "tests/support/fake_token_vault.hpp"

#include "tests/support/later.hpp"

#include <stdexcept>

namespace quillmark::testing {

namespace {

void failIfSet(const std::optional<std::string>& failure) {
  if (failure) throw std::runtime_error(*failure);
}

}  // namespace

Task<std::string> FakeTokenVault::dataFolder() {
  return later([] { return std::string("/home/player/.config/quillmark"); });
}

Task<void> FakeTokenVault::initialiseVault(std::string path, std::string phrase) {
  return later([this, path, phrase] {
    // Counted before the failure check, so a failed opening still counts.
    ++initialisations;
    failIfSet(openFailure);
    snapshotPath = path;
    passphrase = phrase;
  });
}

Task<void> FakeTokenVault::loadClient(std::string, std::string) {
  return later([this] {
    if (!hasClient) throw std::runtime_error("the vault holds no client recorder");
  });
}

Task<void> FakeTokenVault::createClient(std::string, std::string) {
  return later([this] {
    ++clientsCreated;
    hasClient = true;
  });
}

Task<std::optional<std::string>> FakeTokenVault::readRecord(std::string, std::string, std::string) {
  return later([this] {
    failIfSet(getFailure);
    return token;
  });
}

Task<void> FakeTokenVault::writeRecord(std::string, std::string, std::string, std::string bytes) {
  return later([this, bytes] {
    failIfSet(setFailure);
    token = bytes;
    // onWritten runs after token already holds the new bytes, inside the same deferred step.
    if (onWritten) onWritten();
  });
}

Task<void> FakeTokenVault::removeRecord(std::string, std::string, std::string) {
  // setFailure is checked before the missing-record check, so it wins when both apply.
  return later([this] {
    failIfSet(setFailure);
    if (!token) throw std::runtime_error("the vault holds no record token");
    token.reset();
  });
}

Task<void> FakeTokenVault::save(std::string) {
  return later([this] {
    failIfSet(setFailure);
    ++saves;
  });
}

}  // namespace quillmark::testing
