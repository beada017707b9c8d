/*
 * Compares the state text exactly with four known states; anything else, including an empty
 * string, is muted.
 */
#include "ui/screens/state_tone.hpp"

namespace quillmark {

std::string_view stateTone(std::string_view state) {
  if (state == "up-to-date") return "q-uncommon";
  if (state == "waiting-for-game") return "q-gold";
  if (state == "error") return "q-error";
  if (state == "developer") return "q-epic";
  return "muted";
}

}  // namespace quillmark
