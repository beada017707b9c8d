// The marker of the one-time legacy copy, settings key "savedVarsMigrated":
// for each game folder, by its path key, the time its copy ran. Read
// tolerantly: anything but an object is no entry at all, and an entry whose
// time is not text is dropped while the rest is kept.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace quillmark {

inline constexpr const char* kMigrationMarkerKey = "savedVarsMigrated";

// Path key -> ISO-8601 time.
using MigrationMarker = std::map<std::string, std::string>;

nlohmann::json migrationMarkerJson(const MigrationMarker& marker);
MigrationMarker migrationMarkerFromJson(const nlohmann::json& value);

}  // namespace quillmark
