/*
 * Converts the upload record, owner records and character records to and from JSON. Every read
 * goes through member(), which accepts any JSON value and yields null unless the value is an
 * object with that member. The typed helpers then turn a missing or mistyped value into none or a
 * default. Integers are read as doubles and accepted only when whole and exactly representable.
 * The queue reader drops duplicate paths, and the recent list is cut to kRecentUploadsKept
 * entries.
 */
#include "ui/upload/upload_record_json.hpp"

#include <cmath>
#include <cstdint>
#include <set>
#include <string>

namespace quillmark {

namespace {

using nlohmann::json;

// Returns null for a value that is not an object, so callers can pass list entries of any type.
const json* member(const json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> textAt(const json& object, const char* name) {
  const json* value = member(object, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::string textOr(const json& object, const char* name, std::string fallback = "") {
  return textAt(object, name).value_or(std::move(fallback));
}

std::optional<double> numberAt(const json& object, const char* name) {
  const json* value = member(object, name);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  double number = value->get<double>();
  // Rejects non-finite values, so NaN or infinity never reaches a cast.
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// Whole numbers only; a fraction or a value out of range takes the default.
std::int64_t integerOr(const json& object, const char* name, std::int64_t fallback) {
  std::optional<double> number = numberAt(object, name);
  // The 9.0e15 bound stays below 2^53, where every whole double is exact, so the cast loses
  // nothing; 3.5 and 1.7e16 both take the fallback.
  if (!number || std::trunc(*number) != *number || std::fabs(*number) > 9.0e15) return fallback;
  return static_cast<std::int64_t>(*number);
}

bool flagOr(const json& object, const char* name, bool fallback) {
  const json* value = member(object, name);
  return value != nullptr && value->is_boolean() ? value->get<bool>() : fallback;
}

std::map<std::string, std::string> digestsFrom(const json& object, const char* name) {
  std::map<std::string, std::string> digests;
  const json* value = member(object, name);
  if (value == nullptr || !value->is_object()) return digests;
  for (const auto& [path, digest] : value->items()) {
    // A digest that is not text is skipped while the other paths are kept.
    if (digest.is_string()) digests.emplace(path, digest.get<std::string>());
  }
  return digests;
}

std::vector<UploadItem> queueFrom(const json& object) {
  std::vector<UploadItem> queue;
  const json* value = member(object, "queue");
  if (value == nullptr || !value->is_array()) return queue;
  // The first item for a path wins; later ones are skipped.
  std::set<std::string> seen;
  for (const json& entry : *value) {
    std::optional<std::string> path = textAt(entry, "path");
    // An item without its path names no file; a second item for a path would
    // break the one-item-per-path rule.
    if (!path || !seen.insert(*path).second) continue;
    auto attempts = integerOr(entry, "attempts", 0);
    // Attempts are clamped to 0..1000 before the int cast: -3 gives 0 and 5000 gives 1000.
    queue.push_back({*path, attempts < 0 ? 0 : static_cast<int>(std::min<std::int64_t>(attempts, 1000)),
                     integerOr(entry, "nextAt", 0)});
  }
  return queue;
}

json withOwner(const OwnerRecord& owner, json members) {
  json entry = ownerJson(owner);
  // Entry members are written after the owner's, so a member with the same name would replace the
  // owner's value.
  for (auto& [name, value] : members.items()) entry[name] = value;
  return entry;
}

}  // namespace

json characterJson(const CharacterRecord& character) {
  json record = {{"name", character.name}};
  // Optional fields are written only when present, so reading them back gives none.
  if (character.realm) record["realm"] = *character.realm;
  if (character.classToken) record["class"] = *character.classToken;
  if (character.level) record["level"] = *character.level;
  if (character.spec) record["spec"] = *character.spec;
  return record;
}

std::optional<CharacterRecord> characterFromJson(const json& value) {
  std::optional<std::string> name = textAt(value, "name");
  if (!name) return std::nullopt;
  CharacterRecord character;
  character.name = *name;
  character.realm = textAt(value, "realm");
  character.classToken = textAt(value, "class");
  character.level = numberAt(value, "level");
  character.spec = textAt(value, "spec");
  return character;
}

json ownerJson(const OwnerRecord& owner) {
  json record = json::object();
  // No kind member is written when the kind is unset; reading any text other than these two also
  // leaves it unset.
  if (owner.kind) record["kind"] = *owner.kind == OwnerKind::Account ? "account" : "character";
  if (owner.character) record["character"] = characterJson(*owner.character);
  record["label"] = owner.label;
  return record;
}

OwnerRecord ownerFromJson(const json& value) {
  OwnerRecord owner;
  std::optional<std::string> kind = textAt(value, "kind");
  if (kind == "account") owner.kind = OwnerKind::Account;
  if (kind == "character") owner.kind = OwnerKind::Character;
  owner.label = textOr(value, "label");
  // A character member without a text name gives no character.
  if (const json* character = member(value, "character")) owner.character = characterFromJson(*character);
  return owner;
}

json uploadRecordJson(const UploadRecord& record) {
  json queue = json::array();
  for (const UploadItem& item : record.queue) {
    queue.push_back({{"path", item.path}, {"attempts", item.attempts}, {"nextAt", item.nextAt}});
  }
  json recent = json::array();
  for (const RecentUpload& entry : record.recent) {
    recent.push_back(withOwner(entry.owner, {{"at", entry.at}, {"duplicate", entry.duplicate}}));
  }
  json notPlayed = json::object();
  for (const auto& [path, entry] : record.notPlayed) {
    notPlayed[path] = withOwner(entry.owner, {{"message", entry.message}, {"at", entry.at}});
  }
  return {{"queue", std::move(queue)},
          {"uploaded", record.uploaded},
          {"refused", record.refused},
          {"count", record.count},
          {"lastUploadAt", record.lastUploadAt ? json(*record.lastUploadAt) : json(nullptr)},
          {"recent", std::move(recent)},
          {"notPlayed", std::move(notPlayed)}};
}

UploadRecord uploadRecordFromJson(const json& value) {
  UploadRecord record;
  record.queue = queueFrom(value);
  record.uploaded = digestsFrom(value, "uploaded");
  record.refused = digestsFrom(value, "refused");
  std::int64_t count = integerOr(value, "count", 0);
  // A negative count becomes zero.
  record.count = count < 0 ? 0 : count;
  record.lastUploadAt = textAt(value, "lastUploadAt");
  if (const json* recent = member(value, "recent"); recent != nullptr && recent->is_array()) {
    for (const json& entry : *recent) {
      if (!entry.is_object()) continue;
      // Counts only object entries that were kept: of seven valid entries, the first five, the
      // newest, are kept.
      if (record.recent.size() == kRecentUploadsKept) break;
      record.recent.push_back({ownerFromJson(entry), textOr(entry, "at"), flagOr(entry, "duplicate", false)});
    }
  }
  if (const json* notPlayed = member(value, "notPlayed"); notPlayed != nullptr && notPlayed->is_object()) {
    for (const auto& [path, entry] : notPlayed->items()) {
      if (!entry.is_object()) continue;
      record.notPlayed.emplace(path, NotPlayedEntry{ownerFromJson(entry), textOr(entry, "message"),
                                                    textOr(entry, "at")});
    }
  }
  return record;
}

}  // namespace quillmark
