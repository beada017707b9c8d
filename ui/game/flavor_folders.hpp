// Reading the flavor folders of an install root: which of its folders are
// flavor folders, and what each one's discovery files and the addon's saved
// data say about the game it holds. Reads only, one file operation at a time,
// afresh on every call.
//
// Missing or unreadable discovery and saved-data files are no failure: they
// leave the flavor, the build or the project unknown. A failing existence
// test of the root, of a flavor folder's ".flavor.info" or in the saved-data
// walk fails the whole operation with that failure. `fs` must outlive the
// tasks. Loop thread only.
#pragma once

#include "ui/async/task.hpp"
#include "ui/game/discovery_files.hpp"
#include "ui/game/folder_candidate.hpp"
#include "ui/ports/file_system_port.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quillmark {

// The candidates of the root's folders (or links) named "_..._" that hold a
// ".flavor.info", in listing order, judged with the root's build table. None
// when the root does not exist or cannot be listed.
Task<std::vector<FolderCandidate>> listFlavorFolders(FileSystemPort& fs, std::string root);

// Judges one flavor folder. Without a build table it reads the ".build.info"
// of the folder's parent. The game's own Forever folder is judged by its name
// or flavor alone; otherwise the first saved-data file that names a game
// project decides, and failing that the build.
Task<FolderCandidate> inspectFlavorFolder(FileSystemPort& fs, std::string folder,
                                          std::optional<BuildTable> builds = std::nullopt);

}  // namespace quillmark
