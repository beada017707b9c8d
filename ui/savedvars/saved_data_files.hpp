// Where the addon's saved data lies in a game folder and what it is called:
// one "Quillmark.lua" per account and per character below WTF/Account, or the
// legacy "Fernwright.lua" where the current file does not exist. Classifying a
// path touches no file; the finder walks the folders through the file port.
#pragma once

#include "ui/async/task.hpp"
#include "ui/ports/file_system_port.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

inline constexpr std::string_view kSavedDataFileName = "Quillmark.lua";
inline constexpr std::string_view kLegacySavedDataFileName = "Fernwright.lua";

// One saved-data file, classified from its path below the game folder. The
// names are the folder names as written in the path.
struct SavedDataFile {
  std::string path;
  std::string kind;  // "account" or "character"
  std::string account;
  std::optional<std::string> realm;      // character files only
  std::optional<std::string> character;  // character files only
  bool legacy = false;

  friend bool operator==(const SavedDataFile&, const SavedDataFile&) = default;
};

// The record of `path` when it is one of the addon's saved-data files of the
// game folder (the folder matched without regard to letter case or separator
// kind), else none.
std::optional<SavedDataFile> classifySavedDataFile(std::string_view gameFolder,
                                                   std::string_view path);

// The account key the service files uploads under: SHA-256 of the account
// folder's name as written.
std::string accountKey(const SavedDataFile& file);

// The SavedVariables folders of the game folder in walking order (for each
// account its own, then every character's, realm by realm), whether or not
// they exist. Only folders and links count as entries; a folder that cannot be
// listed counts as empty.
Task<std::vector<std::string>> savedVariablesFolders(FileSystemPort& fs, std::string gameFolder);

// Every saved-data file of the game folder that exists: per account in listing
// order, the account-wide file and then the character files realm by realm;
// never both names from one folder. A folder that cannot be listed counts as
// empty; a failing existence test fails the walk.
Task<std::vector<SavedDataFile>> findSavedDataFiles(FileSystemPort& fs, std::string gameFolder);

// None for data written by WoW: Forever (project 18), else the reason the file
// is not uploaded.
std::optional<std::string> otherGameReason(double project);

}  // namespace quillmark
