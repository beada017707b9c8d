/*
 * Backs the settings port with the public `values` object. Reads, writes and erases act on
 * `values` at once, and only writes and erases can be made to fail. Load counts its calls and
 * completes on a later loop turn, failing if failLoad was set. Flush copies `values` into `saved`
 * on a later turn.
 */
#include "tests/support/memory_settings_store.hpp"

#include "tests/support/later.hpp"

#include <stdexcept>

namespace quillmark::testing {

Task<void> MemorySettingsStore::load() {
  ++loads_;
  // The failure message is captured when load is called, so a failLoad made after that call does
  // not affect this load.
  return later([failure = loadFailure_] {
    if (failure) throw std::runtime_error(*failure);
  });
}

std::optional<nlohmann::json> MemorySettingsStore::read(const std::string& key) {
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  return *it;
}

void MemorySettingsStore::write(const std::string& key, nlohmann::json value) {
  if (writeFailure_) throw std::runtime_error(*writeFailure_);
  values[key] = std::move(value);
}

void MemorySettingsStore::erase(const std::string& key) {
  if (writeFailure_) throw std::runtime_error(*writeFailure_);
  values.erase(key);
}

Task<void> MemorySettingsStore::flush() {
  // `saved` gets `values` as they stand when the posted work runs, not when flush is called, so
  // writes made before that turn are included.
  return later([this] { saved = values; });
}

}  // namespace quillmark::testing
