/*
 * Finds game folders either by scanning the platform's default install roots or from a folder the
 * user picked. Both ways end in pickFolders, which ranks the candidates and proposes the picks.
 */
#include "ui/game/game_detection.hpp"

#include "ui/game/flavor_folders.hpp"
#include "ui/game/install_roots.hpp"
#include "ui/text/paths.hpp"
#include "ui/text/text_case.hpp"

#include <string_view>

namespace quillmark {

namespace {

bool isNamed(std::string_view path, std::string_view lowerName) {
  return toLowerText(baseName(path)) == lowerName;
}

// Tested in this order, stopping at the first that exists.
constexpr std::string_view kFlavorFolderMarkers[] = {".flavor.info", "WTF", "Interface"};

Task<bool> isFlavorFolder(FileSystemPort& fs, std::string folder) {
  for (std::string_view marker : kFlavorFolderMarkers) {
    // Any one marker is enough: the folder counts if it holds ".flavor.info", "WTF" or
    // "Interface".
    if (co_await fs.exists(joinPath(folder, marker))) co_return true;
  }
  co_return false;
}

}  // namespace

Task<DetectionResult> detectGameFolders(FileSystemPort& fs, std::string platform) {
  std::vector<FolderCandidate> candidates;
  std::vector<std::string> roots = defaultInstallRoots(platform);
  for (const std::string& root : roots) {
    std::vector<FolderCandidate> found = co_await listFlavorFolders(fs, root);
    // Candidates from all roots are joined in root order, so equal ranks keep that order after the
    // stable sort.
    candidates.insert(candidates.end(), found.begin(), found.end());
  }
  co_return pickFolders(std::move(candidates));
}

Task<DetectionResult> resolvePickedFolder(FileSystemPort& fs, std::string folder) {
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  // Matched in any letter case. AddOns is stepped over first, then Interface, so either one or
  // both lead back to the flavor folder.
  if (isNamed(folder, "addons")) folder = parentPath(folder);
  if (isNamed(folder, "interface")) folder = parentPath(folder);

  // A flavor folder is judged on its own, with its parent's build table; otherwise the picked
  // folder is treated as an install root and listed.
  if (co_await isFlavorFolder(fs, folder)) {
    FolderCandidate candidate = co_await inspectFlavorFolder(fs, folder);
    co_return pickFolders({candidate});
  }
  co_return pickFolders(co_await listFlavorFolders(fs, folder));
}

}  // namespace quillmark
