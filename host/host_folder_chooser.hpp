// The interface's FolderChooser onto the host's folder dialog, which grants a
// chosen folder before it hands it back. The dialog must outlive the chooser
// and its operations. Main thread only.
#pragma once

#include "platform/linux/folder_dialog.hpp"
#include "ui/ports/folder_chooser.hpp"

namespace quillmark {

class HostFolderChooser final : public FolderChooser {
 public:
  explicit HostFolderChooser(FolderDialog& dialog) : dialog_(dialog) {}

  Task<std::optional<std::string>> chooseFolder(std::string title) override;

 private:
  FolderDialog& dialog_;
};

}  // namespace quillmark
