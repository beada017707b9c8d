/*
 * Keeps, for each slot key, the latest content of the uploaded saved-variables file and a short
 * history of its uploads. store turns an upload into a root map, either by parsing a whole file or
 * by applying a delta document to the held state. It then compares hashes to spot a duplicate; on
 * a real change it raises the slot's revision and gives the held state a new base, and in every
 * case it records the upload. cursor gives the held state to clients that build the next delta,
 * and toJson and loadJson persist the held state as a delta from nothing that is replayed on load.
 */
#include "devservice/upload_store.hpp"

#include "devservice/cursor_shape.hpp"
#include "ui/savedvars/delta.hpp"
#include "ui/savedvars/reader.hpp"
#include "ui/text/coding.hpp"

namespace quillmark::devservice {
namespace {

using quillmark::testing::StoredState;

// Only the 20 newest upload records of a slot are kept; the oldest is dropped when the 21st
// arrives.
constexpr std::size_t kKeptRecords = 20;

// A base names the slot and its revision, so that a delta built against one
// slot or an older state never fits another.
nlohmann::json baseOf(const SlotKey& key, std::uint64_t revision) {
  // Line feeds separate the key fields, so kind "ab" with character "c" and kind "a" with
  // character "bc" hash differently; the base then reads as the hash, a dot and the revision, e.g.
  // ending ".3".
  std::string slot = shortHash(key.accountId + '\n' + key.accountKey + '\n' + key.kind + '\n' +
                               key.character);
  return slot + "." + std::to_string(revision);
}

// What an upload gives: the root map when it could be read.
struct Received {
  std::optional<RootMap> roots;
  std::optional<Refusal> refusal;
};

Received applyDocument(const Slot* slot, const SlotKey& key, const std::string& bytes) {
  // A delta needs a readable held state, so a new slot, or one whose last file could not be read,
  // refuses it with 422.
  if (slot == nullptr || !slot->held) {
    return {std::nullopt, Refusal{422, "The service holds nothing this delta could apply to."}};
  }
  auto document = nlohmann::json::parse(bytes, nullptr, false);
  if (!document.is_object()) return {std::nullopt, Refusal{400, "The delta document is not JSON."}};
  // The document's kind must equal the slot's, so a character delta sent as an account upload is
  // refused.
  if (document.value("kind", nlohmann::json()) != key.kind) {
    return {std::nullopt, Refusal{422, "The delta is for another kind of upload."}};
  }
  try {
    // applyDelta works on the held state and may throw; its message becomes the text of the 422.
    return {quillmark::testing::applyDelta(*slot->held, document), std::nullopt};
  } catch (const std::exception& error) {
    // DeltaRefused says what does not fit; a member of the wrong type says it too.
    return {std::nullopt, Refusal{422, error.what()}};
  }
}

// An unreadable whole file gives no roots rather than a refusal, so it is still stored, known by
// the hash of its bytes.
std::optional<RootMap> readFile(const std::string& bytes) {
  try {
    return parseSavedVariables(bytes);
  } catch (const SavedVariablesError&) {
    return std::nullopt;
  }
}

// The held state written as the delta document that builds it from nothing,
// so that reading it back is the service's own apply.
std::string documentOf(const StoredState& held, const std::string& kind) {
  StoredState empty{held.base, {}};
  // Building the delta against a cursor over an empty state with the same base gives a document
  // that adds every root.
  return buildDelta(held.roots, quillmark::testing::makeCursor(empty, cursorShape), kind).text;
}

StoredState stateOf(const nlohmann::json& base, const std::string& document) {
  StoredState empty{base, {}};
  // Replays the saved document over an empty state with the saved base to get the held roots back;
  // parse throws on bad JSON here.
  return {base, quillmark::testing::applyDelta(empty, nlohmann::json::parse(document))};
}

}  // namespace

StoreResult UploadStore::store(const SlotKey& key, const UploadForm& form, const std::string& at) {
  auto found = slots_.find(key);
  const Slot* current = found == slots_.end() ? nullptr : &found->second;
  // Relies on the form having been checked, which ensures the "file" part exists.
  const std::string& bytes = form.part("file")->data;

  std::optional<RootMap> roots;
  if (form.isDelta()) {
    Received received = applyDocument(current, key, bytes);
    if (received.refusal) return {received.refusal, {}};
    roots = std::move(received.roots);
  } else {
    roots = readFile(bytes);
  }
  // A readable upload is known by its content hash with unreadable left empty, and an unreadable
  // one by the hash of its bytes with content left empty.
  std::string content = roots ? contentHash(*roots) : "";
  std::string unreadable = roots ? "" : sha256Hex(bytes);

  Slot& slot = slots_[key];
  // Revision 0 means nothing was stored yet, so the first upload is never a duplicate. The same
  // readable content, or the same unreadable bytes twice, is a duplicate: the record is kept, but
  // the revision and the base stay, so cursors already handed out still fit.
  bool duplicate = slot.revision > 0 && slot.content == content && slot.unreadable == unreadable;
  // Upload ids count across all slots, e.g. up-1 then up-2, and advance for duplicates too.
  UploadRecord record{"up-" + std::to_string(++lastUploadId_), at, duplicate, form.describe()};
  if (!duplicate) {
    ++slot.revision;
    // The old state is dropped first, so an unreadable file leaves nothing held.
    slot.held.reset();
    // The new base carries the raised revision, so it differs from the base that earlier deltas
    // were built against.
    if (roots) slot.held = StoredState{baseOf(key, slot.revision), std::move(*roots)};
    slot.content = content;
    slot.unreadable = unreadable;
  }
  slot.uploads.push_back(record);
  if (slot.uploads.size() > kKeptRecords) slot.uploads.erase(slot.uploads.begin());
  return {std::nullopt, record};
}

std::optional<nlohmann::json> UploadStore::cursor(const SlotKey& key) const {
  const Slot* slot = find(key);
  if (slot == nullptr || !slot->held) return std::nullopt;
  return quillmark::testing::makeCursor(*slot->held, cursorShape);
}

const Slot* UploadStore::find(const SlotKey& key) const {
  auto it = slots_.find(key);
  return it == slots_.end() ? nullptr : &it->second;
}

nlohmann::json slotKeyJson(const SlotKey& key) {
  nlohmann::json json = {
      {"account", key.accountId}, {"accountKey", key.accountKey}, {"kind", key.kind}};
  if (!key.character.empty()) json["character"] = key.character;
  return json;
}

nlohmann::json uploadsJson(const std::vector<UploadRecord>& uploads) {
  nlohmann::json list = nlohmann::json::array();
  for (const UploadRecord& record : uploads) {
    list.push_back({{"id", record.id},
                    {"at", record.at},
                    {"duplicate", record.duplicate},
                    {"parts", record.parts}});
  }
  return list;
}

nlohmann::json UploadStore::toJson() const {
  nlohmann::json slots = nlohmann::json::array();
  for (const auto& [key, slot] : slots_) {
    nlohmann::json saved = {{"key", slotKeyJson(key)},
                            {"revision", slot.revision},
                            {"unreadable", slot.unreadable},
                            {"uploads", uploadsJson(slot.uploads)}};
    if (slot.held) {
      saved["base"] = slot.held->base;
      saved["held"] = documentOf(*slot.held, key.kind);
    }
    slots.push_back(saved);
  }
  return {{"lastUploadId", lastUploadId_}, {"slots", slots}};
}

void UploadStore::loadJson(const nlohmann::json& saved) {
  // The id counter resumes, so new ids follow the saved ones.
  lastUploadId_ = saved.value("lastUploadId", 0);
  for (const auto& item : saved.value("slots", nlohmann::json::array())) {
    const auto& k = item.at("key");
    // A missing character reads as empty, which matches slotKeyJson leaving it out for account
    // files.
    SlotKey key{k.at("account"), k.at("accountKey"), k.at("kind"), k.value("character", "")};
    Slot& slot = slots_[key];
    slot.revision = item.value("revision", 0);
    // content is not saved; it is worked out again from the replayed held state, and stays empty
    // for a slot that holds none.
    slot.unreadable = item.value("unreadable", "");
    if (item.contains("held")) {
      slot.held = stateOf(item.at("base"), item.at("held"));
      slot.content = contentHash(slot.held->roots);
    }
    for (const auto& record : item.value("uploads", nlohmann::json::array())) {
      slot.uploads.push_back({record.at("id"), record.at("at"), record.value("duplicate", false),
                              record.value("parts", nlohmann::json::array())});
    }
  }
}

}  // namespace quillmark::devservice
