/*
 * Keeps the bearer token as one record of one client in the host's vault, entirely through the
 * subclass's operations. The vault is opened once per object, and every get() and set() waits on
 * that single opening.
 */
#include "ui/service/token_vault.hpp"

#include "config/interface_settings.hpp"
#include "ui/text/paths.hpp"
#include "ui/text/utf8_text.hpp"


namespace quillmark {

namespace {
constexpr const char* kSnapshotFile = "token.hold";
constexpr const char* kClient = "recorder";
constexpr const char* kRecord = "token";
}  // namespace

Task<std::optional<std::string>> TokenVault::get() {
  std::string path = co_await open();
  std::optional<std::string> bytes = co_await readRecord(path, kClient, kRecord);
  // A missing record and one with no bytes both read as no token.
  if (!bytes || bytes->empty()) co_return std::nullopt;
  co_return decodeUtf8Text(*bytes);
}

Task<void> TokenVault::set(std::optional<std::string> token) {
  std::string path = co_await open();
  // An empty token removes the record rather than storing empty bytes, which get() would read as
  // no token anyway.
  if (token && !token->empty()) {
    co_await writeRecord(path, kClient, kRecord, std::move(*token));
  } else {
    try {
      co_await removeRecord(path, kClient, kRecord);
    } catch (...) {
      // Nothing to remove is as good as removed; the save still follows.
    }
  }
  co_await save(path);
}

Task<std::string> TokenVault::open() {
  // The task is created on the first call and kept, so every later caller awaits that same task
  // and a failed opening is replayed, not retried.
  if (!opening_) opening_ = openVault();
  return *opening_;
}

Task<std::string> TokenVault::openVault() {
  std::string folder = co_await dataFolder();
  std::string path = joinPath(folder, kSnapshotFile);
  std::string passphrase(interfaceSettings().vaultPassword);
  co_await initialiseVault(path, std::move(passphrase));
  bool missing = false;
  try {
    co_await loadClient(path, kClient);
  } catch (...) {
    // Any failure of loadClient, whatever its cause, leads to createClient.
    missing = true;  // a new vault, or one saved without the client
  }
  if (missing) co_await createClient(path, kClient);
  co_return path;
}

}  // namespace quillmark
