/*
 * Each operation waits for the one shared load, then calls the host's synchronous read, write or
 * erase on the loaded store.
 */
#include "ui/ports/settings_store.hpp"

namespace quillmark {

Task<void> SettingsStore::open() {
  if (!loaded_) loaded_ = load();
  return *loaded_;
}

Task<std::optional<nlohmann::json>> SettingsStore::get(std::string key) {
  co_await open();
  std::optional<nlohmann::json> value = read(key);
  // A stored null reads as absent, the same as a key never set.
  if (value && value->is_null()) value.reset();
  co_return value;
}

Task<void> SettingsStore::set(std::string key, nlohmann::json value) {
  co_await open();
  write(key, std::move(value));
}

Task<void> SettingsStore::remove(std::string key) {
  co_await open();
  erase(key);
}

}  // namespace quillmark
