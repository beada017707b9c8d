/*
 * Keeps, per account slot, the last whole file uploaded and a short history of upload records, and
 * turns both into JSON and back. store hashes each upload to tell a repeat from a new revision;
 * loadJson rebuilds the hashes from the saved files rather than reading them back.
 */
#include "tests/service/upload_store.hpp"

#include "ui/core/encoding.hpp"
#include "ui/core/hash.hpp"

namespace quillmark::devservice {
namespace {

constexpr std::size_t kKeptRecords = 20;

}  // namespace

StoreResult UploadStore::store(const SlotKey& key, const UploadForm& form, const std::string& at) {
  // Deltas are refused with status 422 before any slot is made or any id is used.
  if (form.isDelta()) {
    return {Refusal{422, "The service cannot apply a delta to what it holds."}, {}};
  }
  Slot& slot = slots_[key];
  const std::string& bytes = form.part("file")->data;
  std::string sha = sha256Hex(bytes);
  // Ids count up across all slots and also for repeats: a first upload is up-1, and a repeat of it
  // is up-2.
  UploadRecord record{"up-" + std::to_string(++lastUploadId_), at, sha == slot.fileSha,
                      form.describe()};
  if (!record.duplicate) {
    slot.fileSha = sha;
    slot.file = bytes;
    ++slot.revision;
  }
  slot.uploads.push_back(record);
  // Only the newest 20 records are kept: a 21st push drops the oldest.
  if (slot.uploads.size() > kKeptRecords) slot.uploads.erase(slot.uploads.begin());
  return {std::nullopt, record};
}

// No slot ever offers a cursor.
std::optional<nlohmann::json> UploadStore::cursor(const SlotKey&) const { return std::nullopt; }

const Slot* UploadStore::find(const SlotKey& key) const {
  auto it = slots_.find(key);
  return it == slots_.end() ? nullptr : &it->second;
}

nlohmann::json slotKeyJson(const SlotKey& key) {
  nlohmann::json json = {{"account", key.accountId}, {"accountKey", key.accountKey},
                         {"kind", key.kind}};
  if (!key.character.empty()) json["character"] = key.character;
  return json;
}

nlohmann::json UploadStore::toJson() const {
  nlohmann::json slots = nlohmann::json::array();
  for (const auto& [key, slot] : slots_) {
    nlohmann::json uploads = nlohmann::json::array();
    for (const UploadRecord& record : slot.uploads) {
      uploads.push_back({{"id", record.id}, {"at", record.at}, {"duplicate", record.duplicate},
                         {"parts", record.parts}});
    }
    slots.push_back({{"key", slotKeyJson(key)}, {"revision", slot.revision},
                     {"file", base64Encode(slot.file)}, {"uploads", uploads}});
  }
  return {{"lastUploadId", lastUploadId_}, {"slots", slots}};
}

void UploadStore::loadJson(const nlohmann::json& saved) {
  lastUploadId_ = saved.value("lastUploadId", 0);
  for (const auto& item : saved.value("slots", nlohmann::json::array())) {
    const auto& k = item.at("key");
    SlotKey key{k.at("account"), k.at("accountKey"), k.at("kind"), k.value("character", "")};
    Slot& slot = slots_[key];
    slot.revision = item.value("revision", 0);
    // A file that does not decode as base64 is loaded as empty.
    slot.file = base64Decode(item.value("file", "")).value_or("");
    // The hash is not saved but recomputed, so repeat detection holds after a load.
    slot.fileSha = sha256Hex(slot.file);
    for (const auto& record : item.value("uploads", nlohmann::json::array())) {
      slot.uploads.push_back({record.at("id"), record.at("at"), record.value("duplicate", false),
                              record.value("parts", nlohmann::json::array())});
    }
  }
}

}  // namespace quillmark::devservice
