/*
 * Stages a release's folders under the staging path, then swaps them into AddOns by renames only.
 * The swap first lists the folders it will take out, refusing linked own folders. It then moves
 * those into a fresh backup folder and the staged ones into AddOns, recording each move so a
 * failure can undo them in reverse. After success the backup folder stays and the staging folder
 * is removed.
 */
#include "ui/addon/addon_swap.hpp"

#include <exception>
#include <set>
#include <stdexcept>

#include "ui/text/paths.hpp"

namespace quillmark {

namespace {

struct Move {
  std::string from;
  std::string to;
};

// The folders in AddOns that the swap takes out: the own ones, then the real
// folders of the former name.
Task<std::vector<std::string>> foldersToReplace(FileSystemPort& fs, std::string addOns) {
  std::vector<DirEntry> entries = co_await fs.readDir(addOns);
  std::vector<std::string> names;
  for (const DirEntry& entry : entries) {
    if (!matchesAddonFolderPattern(entry.name)) continue;
    // A linked own folder marks a developer copy, and throwing here, before any move, leaves
    // AddOns untouched.
    if (entry.isSymlink) {
      throw std::runtime_error("A Quillmark folder is a link (developer copy); not replacing it.");
    }
    names.push_back(entry.name);
  }
  for (const DirEntry& entry : entries) {
    // Legacy names count only as real folders confirmed by lstat. An entry that cannot be examined
    // is left in place.
    if (!matchesLegacyFolderPattern(entry.name) || !entry.isDirectory || entry.isSymlink) continue;
    bool realFolder = false;
    try {
      FileStatus status = co_await fs.lstat(joinPath(addOns, entry.name));
      realFolder = status.isDirectory && !status.isSymlink;
    } catch (...) {
    }
    if (realFolder) names.push_back(entry.name);
  }
  co_return names;
}

// Puts the moves back, the last first; a move that fails here is passed over.
Task<void> rollBack(FileSystemPort& fs, std::vector<Move> done) {
  for (auto move = done.rbegin(); move != done.rend(); ++move) {
    try {
      co_await fs.rename(move->to, move->from);
    } catch (...) {
    }
  }
}

}  // namespace

Task<void> stageRelease(FileSystemPort& fs, AddonPaths paths, const ReleaseContent& content) {
  // Any staging left from an earlier run is cleared first, so the staged tree holds this release
  // only.
  if (co_await fs.exists(paths.staging)) co_await fs.remove(paths.staging);
  std::set<std::string> made;
  for (const ReleaseFolder& folder : content) {
    std::string root = joinPath(paths.staging, folder.name);
    co_await fs.mkdir(root);
    made.insert(root);
    for (const ReleaseFile& file : folder.files) {
      std::string target = joinPath(root, file.path);
      std::string parent = parentPath(target);
      // `made` remembers created directories, roots included, so each parent is made once. Two
      // files under "Quillmark/media" make that folder once, and a file directly in a root makes
      // nothing more.
      if (made.insert(parent).second) co_await fs.mkdir(parent);
      co_await fs.writeFile(target, file.data);
    }
  }
}

Task<void> swapAddonFolders(FileSystemPort& fs, AddonPaths paths, std::vector<std::string> folders) {
  co_await fs.mkdir(paths.addOns);
  std::vector<std::string> replaced = co_await foldersToReplace(fs, paths.addOns);
  // Any earlier backup is replaced, so the backup holds exactly the folders this swap takes out.
  if (co_await fs.exists(paths.backup)) co_await fs.remove(paths.backup);
  co_await fs.mkdir(paths.backup);

  std::vector<Move> backedUp;
  std::vector<Move> placed;
  std::exception_ptr broke;
  // Each move is recorded only after it succeeds, so a rollback undoes just what happened.
  try {
    for (const std::string& name : replaced) {
      Move move{joinPath(paths.addOns, name), joinPath(paths.backup, name)};
      co_await fs.rename(move.from, move.to);
      backedUp.push_back(std::move(move));
    }
    for (const std::string& name : folders) {
      Move move{joinPath(paths.staging, name), joinPath(paths.addOns, name)};
      co_await fs.rename(move.from, move.to);
      placed.push_back(std::move(move));
    }
  } catch (...) {
    broke = std::current_exception();
  }
  if (broke) {
    // Staged folders leave AddOns before the originals come back, because both may use the same
    // names, such as Quillmark.
    co_await rollBack(fs, std::move(placed));
    co_await rollBack(fs, std::move(backedUp));
    std::rethrow_exception(broke);
  }
  // The swap has already succeeded, and a staging folder that cannot be removed does not undo it.
  try {
    co_await fs.remove(paths.staging);
  } catch (...) {
  }
}

}  // namespace quillmark
