/*
 * Finds the flavor folders of an install root and works out which game each one holds.
 * listFlavorFolders lists the root, reads the root's build table once and hands it to
 * inspectFlavorFolder for each folder named like "_x_" that holds a ".flavor.info".
 * inspectFlavorFolder reads the flavor code and looks up its build, then decides in a fixed order:
 * the game's own Forever folder first, then the project named by the folder's saved data
 * (judgeByProject), then the build alone (judgeByBuild). Each step awaits its file operation
 * before the next one begins.
 */
#include "ui/game/flavor_folders.hpp"

#include "ui/game/read_text_if_present.hpp"
#include "ui/savedvars/probe.hpp"
#include "ui/savedvars/saved_data_files.hpp"
#include "ui/text/number_text.hpp"
#include "ui/text/paths.hpp"

#include <string_view>

namespace quillmark {

namespace {

// The size of at least three rejects "_" and "__", whose first and last characters are underscores
// but which have no name between them.
bool isFlavorFolderName(std::string_view name) {
  return name.size() >= 3 && name.front() == '_' && name.back() == '_';
}

Task<BuildTable> readBuildTable(FileSystemPort& fs, std::string root) {
  std::optional<std::string> text = co_await readTextIfPresent(fs, joinPath(root, ".build.info"));
  // When no text comes back the table is empty, so no flavor lookup in it finds a build.
  co_return text ? parseBuildInfo(*text) : BuildTable();
}

// The project named by the first of the folder's saved-data files that names
// one. Files that cannot be read or probed are passed over.
Task<std::optional<double>> savedDataProject(FileSystemPort& fs, std::string folder) {
  std::vector<SavedDataFile> files = co_await findSavedDataFiles(fs, folder);
  for (const SavedDataFile& file : files) {
    std::optional<std::string> text = co_await readTextIfPresent(fs, file.path);
    if (!text) continue;
    try {
      // Only BadNumberError is caught here; any other exception from the probe fails the whole
      // task.
      if (std::optional<double> project = probeSavedData(*text).project) co_return project;
    } catch (const BadNumberError&) {
      // A damaged file tells nothing; the next one may.
    }
  }
  co_return std::nullopt;
}

// Storing the project makes gameOfFolder take the game from it later, ahead of the folder name and
// build. Only the Forever project gives Yes. The Classic project and any other value both give No
// and differ only in the reason; an unknown project quotes the number as numberText writes it.
void judgeByProject(FolderCandidate& candidate, double project) {
  candidate.project = project;
  if (project == kForeverProject) {
    candidate.verdict = Verdict::Yes;
    candidate.reason = "The addon’s saved data says this is WoW: Forever.";
  } else if (project == kClassicProject) {
    candidate.verdict = Verdict::No;
    candidate.reason = "The addon’s saved data says this is WoW Classic Era.";
  } else {
    candidate.verdict = Verdict::No;
    candidate.reason = "The addon’s saved data says game " + numberText(project) +
                       ", not WoW: Forever or Classic Era.";
  }
}

// Reached only when no saved data named a project. An unknown build gives Unknown, a
// Forever-shaped build gives Likely rather than Yes, and any other build gives No.
void judgeByBuild(FolderCandidate& candidate) {
  if (!candidate.buildVersion) {
    candidate.verdict = Verdict::Unknown;
    candidate.reason = isClassicEraFolder(candidate)
                           ? "The folder is WoW Classic Era’s; its build is unknown."
                           : "The build of this folder is unknown.";
    return;
  }
  const std::string& build = *candidate.buildVersion;
  if (isForeverBuild(build)) {
    candidate.verdict = Verdict::Likely;
    candidate.reason = "Build " + build + " is a WoW: Forever build.";
    return;
  }
  candidate.verdict = Verdict::No;
  candidate.reason = gameOfFolder(candidate) == Game::Classic
                         ? "Build " + build + " is a WoW Classic Era build."
                         : "Build " + build + " is not a WoW: Forever or Classic Era build.";
}

}  // namespace

Task<std::vector<FolderCandidate>> listFlavorFolders(FileSystemPort& fs, std::string root) {
  std::vector<FolderCandidate> candidates;
  // A missing root gives an empty list, but a failing existence test is not caught and fails the
  // task.
  if (!co_await fs.exists(root)) co_return candidates;
  std::vector<DirEntry> entries;
  try {
    entries = co_await fs.readDir(root);
  } catch (const std::exception&) {
    co_return candidates;
  }

  // Read once per root and passed to every folder, so inspectFlavorFolder does not read the same
  // ".build.info" again for each one.
  BuildTable builds = co_await readBuildTable(fs, root);
  for (const DirEntry& entry : entries) {
    // Links count as well as folders. Names are matched as listed: "_retail_" passes, while
    // "retail" and "_" do not.
    if (!(entry.isDirectory || entry.isSymlink) || !isFlavorFolderName(entry.name)) continue;
    std::string folder = joinPath(root, entry.name);
    if (!co_await fs.exists(joinPath(folder, ".flavor.info"))) continue;
    candidates.push_back(co_await inspectFlavorFolder(fs, folder, builds));
  }
  co_return candidates;
}

Task<FolderCandidate> inspectFlavorFolder(FileSystemPort& fs, std::string folder,
                                          std::optional<BuildTable> builds) {
  FolderCandidate candidate;
  candidate.path = folder;
  candidate.folderName = baseName(folder);

  std::optional<std::string> flavorText =
      co_await readTextIfPresent(fs, joinPath(folder, ".flavor.info"));
  if (flavorText && !flavorText->empty()) candidate.flavor = parseFlavorInfo(*flavorText);
  // Only a direct call without a table gets here; the table then comes from the folder's parent.
  if (!builds) builds = co_await readBuildTable(fs, parentPath(folder));
  if (candidate.flavor) {
    // The flavor code is the key into the build table; for example, flavor "wow_classic_era" takes
    // that product's version.
    if (auto found = builds->find(*candidate.flavor); found != builds->end()) {
      candidate.buildVersion = found->second;
    }
  }

  // Decided before any saved data is read, so the own Forever folder keeps Yes whatever project
  // its saved data names.
  if (isForeverOwnFolder(candidate)) {
    candidate.verdict = Verdict::Yes;
    candidate.reason = "This is WoW: Forever’s own folder.";
    co_return candidate;
  }
  if (std::optional<double> project = co_await savedDataProject(fs, folder)) {
    judgeByProject(candidate, *project);
  } else {
    judgeByBuild(candidate);
  }
  co_return candidate;
}

}  // namespace quillmark
