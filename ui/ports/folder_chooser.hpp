// FolderChooser: the host's folder dialog, for choosing a game folder by hand.
// It asks for one folder. The host grants the chosen folder, with everything
// below it, to the file port for reading and writing, and keeps that grant
// across starts, so the folder can be read as soon as it is handed back.
// Loop thread only.
#pragma once

#include "ui/async/task.hpp"

#include <optional>
#include <string>

namespace quillmark {

class FolderChooser {
 public:
  FolderChooser() = default;
  FolderChooser(const FolderChooser&) = delete;
  FolderChooser& operator=(const FolderChooser&) = delete;
  virtual ~FolderChooser() = default;

  // The chosen folder once the user has answered, or none when the dialog was
  // cancelled. Fails when the chosen folder cannot be granted.
  virtual Task<std::optional<std::string>> chooseFolder(std::string title) = 0;
};

}  // namespace quillmark
