/*
 * Converts the migration marker between its map form and a JSON object of path keys to time text,
 * dropping malformed input on reading instead of failing.
 */
#include "ui/savedvars/migration_marker.hpp"

namespace quillmark {

nlohmann::json migrationMarkerJson(const MigrationMarker& marker) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, time] : marker) object[key] = time;
  return object;
}

MigrationMarker migrationMarkerFromJson(const nlohmann::json& value) {
  MigrationMarker marker;
  if (!value.is_object()) return marker;
  for (const auto& [key, time] : value.items()) {
    if (time.is_string()) marker.emplace(key, time.get<std::string>());
  }
  return marker;
}

}  // namespace quillmark
