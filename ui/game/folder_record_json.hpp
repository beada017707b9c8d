// JSON forms of the chosen game folders, settings keys "client" (one record)
// and "extraFolders" (a list). Read tolerantly, since a damaged settings file
// must never stop the start: a record needs a non-empty text `path`; a missing
// or wrongly typed `folderName` is the path's last segment, a missing or
// wrongly typed `buildVersion` none, and a missing or wrongly typed `game`
// Forever. A `game` text that names no game known here makes the record
// unreadable rather than guess at what its data is. An unreadable entry of the
// list is dropped and the rest kept. Writing gives exactly what reading takes
// back.
#pragma once

#include "ui/game/folder_record.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace quillmark {

inline constexpr const char* kClientKey = "client";
inline constexpr const char* kExtraFoldersKey = "extraFolders";

nlohmann::json folderRecordJson(const FolderRecord& record);
std::optional<FolderRecord> folderRecordFromJson(const nlohmann::json& value);

nlohmann::json folderListJson(const std::vector<FolderRecord>& records);
std::vector<FolderRecord> folderListFromJson(const nlohmann::json& value);

}  // namespace quillmark
