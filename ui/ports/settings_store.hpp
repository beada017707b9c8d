// SettingsStore (the `store` dependency): the user's settings, one JSON value
// per key, kept by the host in "recorder.json" and saved by the host 200 ms
// after a change. flush() saves at once, for a change that must be on the
// disk before something that may end the process (an update's install).
//
// open() loads the store once per run: the first call starts the host's load,
// and every later call, concurrent ones included, gets that same task. A
// failed load is not retried; every later operation fails the same way. get,
// set and remove each wait for open() first. Loop thread only; the object must
// outlive its operations.
#pragma once

#include "ui/async/task.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quillmark {

class SettingsStore {
 public:
  SettingsStore() = default;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;
  virtual ~SettingsStore() = default;

  Task<void> open();
  // The stored value, or none when the key is absent or holds null.
  Task<std::optional<nlohmann::json>> get(std::string key);
  Task<void> set(std::string key, nlohmann::json value);
  // Removes the key (the settings store's `delete`).
  Task<void> remove(std::string key);
  // Writes what is not on the disk yet; nothing when the store never loaded.
  virtual Task<void> flush() = 0;

 protected:
  // The host's load of the store; called once, by the first open().
  virtual Task<void> load() = 0;
  // The host's operations on the loaded store, which complete at once.
  virtual std::optional<nlohmann::json> read(const std::string& key) = 0;
  virtual void write(const std::string& key, nlohmann::json value) = 0;
  virtual void erase(const std::string& key) = 0;

 private:
  std::optional<Task<void>> loaded_;
};

}  // namespace quillmark
