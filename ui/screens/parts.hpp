// Pieces the root, set-up and status screens share: the theme's buttons and
// notes, the progress bar, and text from outside inline in the program's own.
#pragma once

#include "ui/screens/node.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quillmark {

// A button in the theme's classes ("btn", plus e.g. "btn-quiet btn-small")
// holding `content`; `action` is its data-action, or none when disabled
// (aria-disabled: it stays focusable and sends nothing).
Node button(std::string classes, std::vector<Node> content, std::string action, bool disabled = false);

// A note: its icon, then a title line over the body. `classes` are the note's
// ("note warn tooltip"); `role` "alert", "status" or empty.
Node note(std::string classes, std::string role, std::string glyph, std::vector<Node> title,
          std::vector<Node> body = {});

// A progress bar, decoration only (a text beside it says what progresses):
// indeterminate without a percentage.
Node progressBar(std::optional<int> percent = std::nullopt);

// Text the program does not control (a folder's or a user's name, a version
// read from disk) inline beside the program's own: isolated (<bdi>), so that
// right-to-left text or direction controls in it cannot reorder what stands
// around it. `classes` may be empty.
Node isolated(std::string content, std::string classes = "");

}  // namespace quillmark
