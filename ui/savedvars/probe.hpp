// The saved-data probe: a quick, tolerant look at the text of a saved-data file
// for the few facts needed before any strict reading: the game project that
// wrote it, the client and addon versions and the character it belongs to.
// It checks no syntax and passes over whatever it does not understand; its one
// failure is a number it cannot read. Pure: no state is kept between calls.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ui/savedvars/saved_value.hpp"

namespace quillmark {

// The character facts as the file wrote them: each a scalar (text, number,
// boolean or null), unchecked. `characterOf` validates them.
struct ProbedCharacter {
  std::optional<SavedValue> classValue;  // the file's `class`
  std::optional<SavedValue> level;
  std::optional<SavedValue> name;
  std::optional<SavedValue> realm;
  // The talent entries in order; set only when there is at least one.
  std::optional<std::vector<SavedValue>> talents;

  friend bool operator==(const ProbedCharacter&, const ProbedCharacter&) = default;
};

struct ProbeResult {
  std::optional<double> project;
  std::optional<std::string> clientVersion;
  std::optional<std::string> addonVersion;
  std::optional<ProbedCharacter> character;

  friend bool operator==(const ProbeResult&, const ProbeResult&) = default;
};

// "Bad number at N": a number was expected at byte offset N and none could be read.
class BadNumberError : public std::runtime_error {
 public:
  explicit BadNumberError(std::size_t position);

  std::size_t position() const { return position_; }

 private:
  std::size_t position_;
};

// Probes the text (UTF-8) of one saved-data file in a single pass that stays
// linear in its length. Throws BadNumberError and gives no partial result.
ProbeResult probeSavedData(std::string_view text);

}  // namespace quillmark
