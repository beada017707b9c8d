/*
 * Converts FolderRecord to and from nlohmann::json. The writer always emits path, folderName and
 * game, and buildVersion only when it is known. The readers take each field back through textAt
 * and build lists entry by entry.
 */
#include "ui/game/folder_record_json.hpp"

#include "ui/text/paths.hpp"

#include <string>

namespace quillmark {

namespace {

using nlohmann::json;

std::optional<std::string> textAt(const json& object, const char* name) {
  auto found = object.find(name);
  // A value that is not a string counts as absent; for example, "buildVersion": 7 reads as none.
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

json folderRecordJson(const FolderRecord& record) {
  json object = {{"path", record.path},
                 {"folderName", record.folderName},
                 {"game", std::string(gameKey(record.game))}};
  // An unknown build is left out rather than written as null, so reading it back gives none.
  if (record.buildVersion) object["buildVersion"] = *record.buildVersion;
  return object;
}

std::optional<FolderRecord> folderRecordFromJson(const json& value) {
  if (!value.is_object()) return std::nullopt;
  std::optional<std::string> path = textAt(value, "path");
  if (!path || path->empty()) return std::nullopt;
  FolderRecord record;
  record.path = *path;
  // Without a usable folderName, the name is taken from the path's last segment.
  record.folderName = textAt(value, "folderName").value_or(baseName(*path));
  record.buildVersion = textAt(value, "buildVersion");
  // Only a game given as text is checked. An unknown key drops the record instead of defaulting to
  // Forever; an absent game keeps the Forever default.
  if (std::optional<std::string> key = textAt(value, "game")) {
    std::optional<Game> game = gameOfKey(*key);
    if (!game) return std::nullopt;
    record.game = *game;
  }
  return record;
}

json folderListJson(const std::vector<FolderRecord>& records) {
  json list = json::array();
  for (const FolderRecord& record : records) list.push_back(folderRecordJson(record));
  return list;
}

std::vector<FolderRecord> folderListFromJson(const json& value) {
  std::vector<FolderRecord> records;
  if (!value.is_array()) return records;
  for (const json& entry : value) {
    if (std::optional<FolderRecord> record = folderRecordFromJson(entry)) records.push_back(*record);
  }
  return records;
}

}  // namespace quillmark
