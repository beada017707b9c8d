// The sentences the screens show for an addon status record: the status line,
// and the line of the world map data setting with its tone.
#pragma once

#include <optional>
#include <string>

#include "ui/addon/addon_status.hpp"

namespace quillmark {

std::string addonStatusText(const AddonStatus& status);

struct WorldMapLine {
  std::string tone;  // "working", "done", "error" or "muted"
  std::string text;
  std::optional<int> percent;

  bool operator==(const WorldMapLine&) const = default;
};

// `changed`: the user changed the setting on this screen; `busy`: that change
// is still being applied. None when there is nothing to say.
std::optional<WorldMapLine> worldMapLine(const AddonStatus& status, bool wanted,
                                         bool changed = false, bool busy = false);

}  // namespace quillmark
