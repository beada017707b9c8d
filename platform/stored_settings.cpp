#include "platform/stored_settings.hpp"

#include "platform/settings_file.hpp"

namespace quillmark {

namespace {

// A save that nobody waits for: its failure goes to the unhandled-failure
// handler (the console log) as soon as it has failed.
Task<void> autoSave(Task<void> save) { co_await save; }

}  // namespace

Task<std::shared_ptr<StoredSettings>> StoredSettings::load(WorkerPool& pool, std::string path,
                                                           std::int64_t autoSaveMs) {
  auto read = [path] { return readSettingsFile(path); };
  nlohmann::json settings = co_await offLoop(pool, std::move(read));
  co_return std::make_shared<StoredSettings>(pool, std::move(path), autoSaveMs, std::move(settings));
}

StoredSettings::StoredSettings(WorkerPool& pool, std::string path, std::int64_t autoSaveMs,
                               nlohmann::json settings)
    : pool_(pool),
      loop_(Loop::current()),
      path_(std::move(path)),
      autoSaveMs_(autoSaveMs),
      settings_(std::move(settings)) {}

StoredSettings::~StoredSettings() {
  if (saveTimer_ != 0) loop_.cancelTimer(saveTimer_);
}

std::optional<nlohmann::json> StoredSettings::get(const std::string& key) const {
  auto it = settings_.find(key);
  if (it == settings_.end()) return std::nullopt;
  return *it;
}

void StoredSettings::set(const std::string& key, nlohmann::json value) {
  settings_[key] = std::move(value);
  changed();
}

void StoredSettings::remove(const std::string& key) {
  if (settings_.erase(key) > 0) changed();
}

Task<void> StoredSettings::flush() {
  if (version_ == savedVersion_) co_return;
  co_await save();
}

void StoredSettings::changed() {
  ++version_;
  if (saveTimer_ != 0) return;
  // Measured from the first change that is not saved yet, so that a stream of
  // changes cannot hold the save back.
  saveTimer_ = loop_.startTimer(autoSaveMs_, [weak = weak_from_this()] {
    std::shared_ptr<StoredSettings> self = weak.lock();
    if (!self) return;
    self->saveTimer_ = 0;
    autoSave(self->save()).detach();
  });
}

Task<void> StoredSettings::save() {
  if (saveTimer_ != 0) {
    loop_.cancelTimer(saveTimer_);
    saveTimer_ = 0;
  }
  lastWrite_ = writeAfter(shared_from_this(), lastWrite_, settings_, version_);
  return lastWrite_;
}

Task<void> StoredSettings::writeAfter(std::shared_ptr<StoredSettings> self, Task<void> previous,
                                      nlohmann::json settings, std::uint64_t version) {
  try {
    co_await previous;
  } catch (...) {
    // That save's failure belongs to whoever asked for it; this one writes anyway.
  }
  auto write = [path = self->path_, settings = std::move(settings)] {
    writeSettingsFile(path, settings);
  };
  co_await offLoop(self->pool_, std::move(write));
  if (version > self->savedVersion_) self->savedVersion_ = version;
}

}  // namespace quillmark
