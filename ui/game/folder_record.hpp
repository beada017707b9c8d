// FolderRecord: a game folder that the user chose, as the settings keep it
// (the primary folder under `client`, the others under `extraFolders`). A
// stored record without a game counts as a Forever folder, hence the default.
#pragma once

#include "ui/game/games.hpp"

#include <optional>
#include <string>

namespace quillmark {

struct FolderRecord {
  std::string path;
  std::string folderName;
  std::optional<std::string> buildVersion;
  Game game = Game::Forever;

  friend bool operator==(const FolderRecord&, const FolderRecord&) = default;
};

}  // namespace quillmark
