// Finding the game folders: the search over the platform's default install
// roots that the set-up screen starts, and the resolution of a folder that the
// user picked in the folder dialog. Both read only and give every candidate
// found with the picks. A failing existence test fails the whole search (see
// flavor_folders.hpp). `fs` must outlive the tasks. Loop thread only.
#pragma once

#include "ui/async/task.hpp"
#include "ui/game/folder_picks.hpp"
#include "ui/ports/file_system_port.hpp"

#include <string>

namespace quillmark {

// The flavor folders of every default install root of the platform ("windows",
// "macos" or "linux"), roots in their order, with the picks over all of them.
Task<DetectionResult> detectGameFolders(FileSystemPort& fs, std::string platform);

// A picked "AddOns" or "Interface" folder stands for the flavor folder above
// it. A folder holding ".flavor.info", "WTF" or "Interface" is judged as one
// flavor folder; any other folder is taken as an install root.
Task<DetectionResult> resolvePickedFolder(FileSystemPort& fs, std::string folder);

}  // namespace quillmark
