// StoredSettings: the settings store service's one store file, held in memory.
// A change is saved by itself `autoSaveMs` after it (one save for every change
// made meanwhile), and flush() saves at once, for the moments when the process
// is about to end (an update's install, quitting). Each save writes the whole
// object atomically (settings_file.hpp); saves run off the loop thread, one
// after another in the order they were made, so an older state never lands
// over a newer one. A save that fails is tried again by the next save or flush.
//
// Loop thread only. A store keeps itself alive while a save runs; its owner
// keeps it for the run.
#pragma once

#include "platform/worker_pool.hpp"
#include "ui/async/loop.hpp"
#include "ui/async/task.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quillmark {

class StoredSettings : public std::enable_shared_from_this<StoredSettings> {
 public:
  // Reads `path` off the loop thread; a missing file is an empty store. Fails
  // with DamagedSettingsError for a file that is not one JSON object (or is far
  // too large to be one the program wrote), and with std::system_error for one
  // that cannot be read; the file is then never written over.
  static Task<std::shared_ptr<StoredSettings>> load(WorkerPool& pool, std::string path,
                                                     std::int64_t autoSaveMs);

  StoredSettings(WorkerPool& pool, std::string path, std::int64_t autoSaveMs,
                 nlohmann::json settings);
  StoredSettings(const StoredSettings&) = delete;
  StoredSettings& operator=(const StoredSettings&) = delete;
  ~StoredSettings();

  std::optional<nlohmann::json> get(const std::string& key) const;
  void set(const std::string& key, nlohmann::json value);
  void remove(const std::string& key);

  // Saves now what is not on the disk yet; finishes once it is there.
  Task<void> flush();

 private:
  void changed();
  Task<void> save();
  static Task<void> writeAfter(std::shared_ptr<StoredSettings> self, Task<void> previous,
                               nlohmann::json settings, std::uint64_t version);

  WorkerPool& pool_;
  Loop& loop_;
  const std::string path_;
  const std::int64_t autoSaveMs_;
  nlohmann::json settings_;
  std::uint64_t version_ = 0;       // counts the changes
  std::uint64_t savedVersion_ = 0;  // the change the file holds
  Loop::TimerId saveTimer_ = 0;
  Task<void> lastWrite_ = readyTask();
};

}  // namespace quillmark
