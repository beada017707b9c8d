// JSON forms of the records the upload queue and the play-session keeper store.
// Reading is tolerant, since a damaged settings file must never stop the start:
// a missing or wrongly typed member takes its default, and an entry of a list
// or map that is not an object (or a digest that is not text) is dropped while
// the rest is kept. Writing gives exactly what reading takes back.
#pragma once

#include "ui/savedvars/character.hpp"
#include "ui/savedvars/owner.hpp"
#include "ui/upload/upload_record.hpp"

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmark {

nlohmann::json characterJson(const CharacterRecord& character);
// None unless the value is an object with a text `name`.
std::optional<CharacterRecord> characterFromJson(const nlohmann::json& value);

// The owner's members (`kind`, `label`, `character`), to which entries add theirs.
nlohmann::json ownerJson(const OwnerRecord& owner);
OwnerRecord ownerFromJson(const nlohmann::json& value);

nlohmann::json uploadRecordJson(const UploadRecord& record);
UploadRecord uploadRecordFromJson(const nlohmann::json& value);

}  // namespace quillmark
