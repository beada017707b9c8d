// OwnerRecord: whose saved data an upload, an upload problem or a not-played file
// is: the account as a whole, or one character. The upload queue builds it and
// the screens show it; entries of the upload status carry it with fields of
// their own.
#pragma once

#include <optional>
#include <string>

#include "ui/savedvars/character.hpp"

namespace quillmark {

enum class OwnerKind { Account, Character };

struct OwnerRecord {
  // Absent for a file that is neither an account file nor a character file.
  std::optional<OwnerKind> kind;
  // Shown when there is no character record: "Account", or the character label.
  std::string label;
  // Set for kind Character.
  std::optional<CharacterRecord> character;

  friend bool operator==(const OwnerRecord&, const OwnerRecord&) = default;
};

}  // namespace quillmark
