// What the service holds of the uploads it took: per service account, game
// account key, kind and character, the latest content and the last uploads
// that led to it. A whole file is read with the strict saved-variables reader
// and replaces what is held; a delta document is applied to the held state
// whose `base` it names and must give the content it announces. Content the
// slot holds already is a duplicate. A whole file that cannot be read is taken
// too, but then nothing readable is held and there is no cursor until the
// next readable one. Not thread-safe: the service state's lock guards it.
#pragma once

#include "devservice/upload_form.hpp"
#include "tests/support/delta_applier.hpp"

#include <nlohmann/json.hpp>

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::devservice {

struct SlotKey {
  std::string accountId;   // the service's account
  std::string accountKey;  // the SHA-256 of the game account folder's name
  std::string kind;        // "account" or "character"
  std::string character;   // empty for an account file

  auto operator<=>(const SlotKey&) const = default;
};

struct UploadRecord {
  std::string id;
  std::string at;
  bool duplicate = false;
  nlohmann::json parts;  // the form as received
};

struct Slot {
  // The held state, with the base its cursors name; none while the file that
  // came last could not be read.
  std::optional<quillmark::testing::StoredState> held;
  std::string content;     // the content hash of `held`
  std::string unreadable;  // else the SHA-256 of that file
  std::uint64_t revision = 0;
  std::vector<UploadRecord> uploads;  // the latest last
};

struct StoreResult {
  std::optional<Refusal> refusal;
  UploadRecord record;
};

class UploadStore {
 public:
  // Takes a checked upload form; `at` is the time it arrived.
  StoreResult store(const SlotKey& key, const UploadForm& form, const std::string& at);

  // The "delta/1" cursor over the held state, or none while nothing readable is held.
  std::optional<nlohmann::json> cursor(const SlotKey& key) const;

  const Slot* find(const SlotKey& key) const;
  const std::map<SlotKey, Slot>& all() const { return slots_; }

  nlohmann::json toJson() const;
  void loadJson(const nlohmann::json& saved);

 private:
  std::map<SlotKey, Slot> slots_;
  std::uint64_t lastUploadId_ = 0;
};

nlohmann::json slotKeyJson(const SlotKey& key);
// A slot's uploads, as the state file and the control interface list them.
nlohmann::json uploadsJson(const std::vector<UploadRecord>& uploads);

}  // namespace quillmark::devservice
