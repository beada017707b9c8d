// MemorySettingsStore: the settings port over an object in memory, for unit
// tests. `values` is the store the host would keep (tests may look at it and
// change it), `saved` what a flush put on the disk, which a store for the next
// start can begin from. The load completes on a later loop turn; the load and
// the writes can be made to fail. Loop thread only.
#pragma once

#include "ui/ports/settings_store.hpp"

#include <optional>
#include <string>

namespace quillmark::testing {

class MemorySettingsStore final : public SettingsStore {
 public:
  explicit MemorySettingsStore(nlohmann::json initial = nlohmann::json::object())
      : values(std::move(initial)) {}

  // The load fails with `message`, as for a damaged settings file.
  void failLoad(std::string message) { loadFailure_ = std::move(message); }
  int loads() const { return loads_; }
  // Every later set and remove fails with `message`.
  void failWrites(std::string message) { writeFailure_ = std::move(message); }

  Task<void> flush() override;

  nlohmann::json values;
  nlohmann::json saved = nlohmann::json::object();

 protected:
  Task<void> load() override;
  std::optional<nlohmann::json> read(const std::string& key) override;
  void write(const std::string& key, nlohmann::json value) override;
  void erase(const std::string& key) override;

 private:
  std::optional<std::string> loadFailure_;
  std::optional<std::string> writeFailure_;
  int loads_ = 0;
};

}  // namespace quillmark::testing
