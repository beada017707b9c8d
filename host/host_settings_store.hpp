// HostSettingsStore: the settings port over the settings store service. Its
// one load reads the store file with a save 200 ms after each change. flush()
// also serves the host before the process ends (quitting, relaunching), so
// that no change made in the last moments is lost. Loop thread
// only; the guard and the pool must outlive it.
#pragma once

#include "platform/access_guard.hpp"
#include "platform/stored_settings.hpp"
#include "platform/worker_pool.hpp"
#include "ui/ports/settings_store.hpp"

#include <memory>
#include <string>

namespace quillmark {

class HostSettingsStore final : public SettingsStore {
 public:
  // `path` is the store file; the program's is defaultFile().
  HostSettingsStore(const AccessGuard& guard, WorkerPool& pool, std::string path);

  // "recorder.json" in the application data folder of the program `identifier`.
  static std::string defaultFile(std::string_view identifier);

  Task<void> flush() override;

 protected:
  Task<void> load() override;
  std::optional<nlohmann::json> read(const std::string& key) override;
  void write(const std::string& key, nlohmann::json value) override;
  void erase(const std::string& key) override;

 private:
  const AccessGuard& guard_;
  WorkerPool& pool_;
  const std::string path_;
  std::shared_ptr<StoredSettings> stored_;
};

}  // namespace quillmark
