// Writing a verified release beside AddOns and swapping it in. Staging writes
// only the staging folder; the swap moves the folders it replaces into the
// backup folder and the staged ones into AddOns, and on a failed move puts
// every moved folder back, so AddOns ends as it was.
#pragma once

#include <string>
#include <vector>

#include "ui/addon/addon_folders.hpp"
#include "ui/addon/release_zip.hpp"
#include "ui/async/task.hpp"
#include "ui/ports/file_system_port.hpp"

namespace quillmark {

Task<void> stageRelease(FileSystemPort& fs, AddonPaths paths, const ReleaseContent& content);

// `folders`: the staged top folder names, in content order.
Task<void> swapAddonFolders(FileSystemPort& fs, AddonPaths paths, std::vector<std::string> folders);

}  // namespace quillmark
