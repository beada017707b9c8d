/*
 * Implements the settings port over a StoredSettings loaded from one file. Each read, write and
 * erase first passes the guard's check for its own named command, then acts on the loaded store.
 */
#include "host/host_settings_store.hpp"

#include "platform/linux/app_folders.hpp"

namespace quillmark {

namespace {

// Passed to the store's load as the delay before a change is saved.
constexpr std::int64_t kAutoSaveMs = 200;

Command storeCommand(std::string_view operation) { return {HostService::SettingsStore, operation}; }

}  // namespace

HostSettingsStore::HostSettingsStore(const AccessGuard& guard, WorkerPool& pool, std::string path)
    : guard_(guard), pool_(pool), path_(std::move(path)) {}

std::string HostSettingsStore::defaultFile(std::string_view identifier) {
  return appDataFolder(identifier) + "/recorder.json";
}

Task<void> HostSettingsStore::flush() {
  // Before load has run there is nothing to save, so flush completes at once.
  if (stored_) co_await stored_->flush();
}

Task<void> HostSettingsStore::load() {
  guard_.checkCommand(storeCommand("load"));
  stored_ = co_await StoredSettings::load(pool_, path_, kAutoSaveMs);
}

std::optional<nlohmann::json> HostSettingsStore::read(const std::string& key) {
  guard_.checkCommand(storeCommand("get"));
  return stored_->get(key);
}

void HostSettingsStore::write(const std::string& key, nlohmann::json value) {
  guard_.checkCommand(storeCommand("set"));
  stored_->set(key, std::move(value));
}

void HostSettingsStore::erase(const std::string& key) {
  guard_.checkCommand(storeCommand("delete"));
  stored_->remove(key);
}

}  // namespace quillmark
