/*
 * Recognises and finds the addon's saved-data files below a game folder. classifySavedDataFile
 * reads only the path's segments below the folder. savedVariablesFolders walks WTF/Account through
 * the file port, account by account and realm by realm. findSavedDataFiles tests each of those
 * folders for the current name and then the legacy one, and classifies the first that exists.
 * Folder names are compared without regard to letter case.
 */
#include "ui/savedvars/saved_data_files.hpp"

#include "ui/text/coding.hpp"
#include "ui/text/number_text.hpp"
#include "ui/text/paths.hpp"
#include "ui/text/text_case.hpp"

namespace quillmark {

namespace {

// The only project number for which otherGameReason gives none; the double is compared exactly.
constexpr double kForeverProject = 18;

bool sameLetters(std::string_view a, std::string_view b) { return toLowerText(a) == toLowerText(b); }

bool isSavedVariables(std::string_view name) { return sameLetters(name, "SavedVariables"); }

// The folder's entries that are folders or links; a folder that cannot be
// listed counts as empty.
Task<std::vector<std::string>> subfolders(FileSystemPort& fs, std::string folder) {
  std::vector<std::string> names;
  // The try also covers the loop, so a failure partway through drops the names already gathered
  // instead of returning part of the list.
  try {
    for (const auto& entry : co_await fs.readDir(folder)) {
      if (entry.isDirectory || entry.isSymlink) names.push_back(entry.name);
    }
  } catch (...) {
    names.clear();
  }
  co_return names;
}

}  // namespace

std::optional<SavedDataFile> classifySavedDataFile(std::string_view gameFolder,
                                                   std::string_view path) {
  auto segments = relativeSegments(path, gameFolder);
  if (!segments || segments->empty()) return std::nullopt;
  const auto& s = *segments;
  // The file name is compared exactly here, unlike the folder names checked below.
  bool legacy = s.back() == kLegacySavedDataFileName;
  if (s.back() != kSavedDataFileName && !legacy) return std::nullopt;
  // An account folder named SavedVariables, in any letter case, is rejected; the walk skips it as
  // well.
  if (s.size() < 3 || !sameLetters(s[0], "WTF") || !sameLetters(s[1], "Account") ||
      isSavedVariables(s[2])) {
    return std::nullopt;
  }
  SavedDataFile file{std::string(path), "", s[2], std::nullopt, std::nullopt, legacy};
  if (s.size() == 5 && isSavedVariables(s[3])) {
    file.kind = "account";
    return file;
  }
  if (s.size() == 7 && isSavedVariables(s[5])) {
    file.kind = "character";
    file.realm = s[3];
    file.character = s[4];
    return file;
  }
  return std::nullopt;
}

std::string accountKey(const SavedDataFile& file) { return sha256Hex(file.account); }

Task<std::vector<std::string>> savedVariablesFolders(FileSystemPort& fs, std::string gameFolder) {
  std::vector<std::string> folders;
  std::string accounts = joinPath(gameFolder, "WTF", "Account");
  for (const auto& account : co_await subfolders(fs, accounts)) {
    if (isSavedVariables(account)) continue;
    std::string accountFolder = joinPath(accounts, account);
    folders.push_back(joinPath(accountFolder, "SavedVariables"));
    for (const auto& realm : co_await subfolders(fs, accountFolder)) {
      if (isSavedVariables(realm)) continue;
      std::string realmFolder = joinPath(accountFolder, realm);
      for (const auto& character : co_await subfolders(fs, realmFolder)) {
        folders.push_back(joinPath(realmFolder, character, "SavedVariables"));
      }
    }
  }
  co_return folders;
}

Task<std::vector<SavedDataFile>> findSavedDataFiles(FileSystemPort& fs, std::string gameFolder) {
  std::vector<SavedDataFile> files;
  for (const auto& folder : co_await savedVariablesFolders(fs, gameFolder)) {
    for (std::string_view name : {kSavedDataFileName, kLegacySavedDataFileName}) {
      std::string path = joinPath(folder, name);
      // The break runs as soon as a name exists, even when classifying gives none, so the legacy
      // name is looked at only when the current one is absent.
      if (!co_await fs.exists(path)) continue;
      if (auto file = classifySavedDataFile(gameFolder, path)) files.push_back(std::move(*file));
      break;
    }
  }
  co_return files;
}

std::optional<std::string> otherGameReason(double project) {
  if (project == kForeverProject) return std::nullopt;
  return "written by game " + numberText(project) + ", not WoW: Forever (18)";
}

}  // namespace quillmark
