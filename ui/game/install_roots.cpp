/*
 * Gives the fixed default install roots for a platform value.
 */
#include "ui/game/install_roots.hpp"

namespace quillmark {

std::vector<std::string> defaultInstallRoots(std::string_view platform) {
  if (platform == "windows") {
    return {"C:\\Program Files (x86)\\World of Warcraft", "C:\\Program Files\\World of Warcraft"};
  }
  if (platform == "macos") return {"/Applications/World of Warcraft"};
  // Linux and any unknown value give an empty list, so the default search finds nothing there.
  return {};
}

}  // namespace quillmark
