// CharacterRecord: one character as the screens name it, from its folder's name
// and what the addon wrote about it. Plain data; `characterOf` builds it, and the
// label and class texts are read from it (character_labels.hpp).
#pragma once

#include <optional>
#include <string>

namespace quillmark {

struct CharacterRecord {
  std::string name;
  std::optional<std::string> realm;
  // One of the nine class tokens ("WARRIOR", ...); the record's `class`.
  std::optional<std::string> classToken;
  // A whole number of at least 1, kept as the number the file held.
  std::optional<double> level;
  // The name of one of the class's talent trees; only set together with the class.
  std::optional<std::string> spec;

  friend bool operator==(const CharacterRecord&, const CharacterRecord&) = default;
};

}  // namespace quillmark
