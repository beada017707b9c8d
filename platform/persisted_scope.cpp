#include "platform/persisted_scope.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "config/path_pattern.hpp"
#include "platform/linux/app_folders.hpp"
#include "platform/linux/atomic_file.hpp"
#include "platform/linux/real_path.hpp"
#include "platform/log.hpp"
#include "platform/state_file.hpp"

namespace quillmark {

namespace {

bool grantable(const std::string& folder) {
  return cleanPathParts(folder, kNativePathStyle).has_value();
}

// A clean absolute path in `json`, or none.
std::optional<std::string> folderPath(const nlohmann::json& json) {
  if (!json.is_string() || !grantable(json.get<std::string>())) return std::nullopt;
  return json.get<std::string>();
}

// Where a folder granted before real places were kept really is now: the best
// that can still be told. One that cannot be looked at stands for itself.
std::string realPlaceNow(const std::string& folder) {
  try {
    return realPath(folder, FinalLink::Follow);
  } catch (const std::system_error&) {
    return folder;
  }
}

// Moves the file to the first free name of "<file>.damaged", "<file>.damaged-2",
// ..., never over an earlier copy, and gives that name.
std::string keepAside(const std::string& file) {
  for (int copy = 1;; ++copy) {
    std::string name = file + ".damaged" + (copy == 1 ? "" : "-" + std::to_string(copy));
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
      return name;
    }
    if (errno != EEXIST) throw std::system_error(errno, std::generic_category());
  }
}

}  // namespace

// The file is {"folders": [{"folder": "/path", "real": "/real/path"}, ...]}, where
// an entry may also be a bare path, as files were written before the real place
// was kept; anything else is damaged.
std::vector<PersistedScope::Granted> PersistedScope::parseFolders(const std::string& text) {
  nlohmann::json json = nlohmann::json::parse(text);
  if (!json.is_object() || !json.contains("folders") || !json.at("folders").is_array()) {
    throw std::runtime_error("it holds no list of folders");
  }
  std::vector<Granted> folders;
  for (const nlohmann::json& entry : json.at("folders")) {
    if (std::optional<std::string> bare = folderPath(entry)) {
      folders.push_back({*bare, realPlaceNow(*bare)});
      continue;
    }
    std::optional<std::string> folder, real;
    if (entry.is_object() && entry.contains("folder") && entry.contains("real")) {
      folder = folderPath(entry.at("folder"));
      real = folderPath(entry.at("real"));
    }
    if (!folder || !real) {
      throw std::runtime_error("it holds an entry that is no absolute folder path");
    }
    folders.push_back({*folder, *real});
  }
  return folders;
}

std::string PersistedScope::defaultFile(std::string_view identifier) {
  return appDataFolder(identifier) + "/granted-folders.json";
}

PersistedScope::PersistedScope(std::string file) : file_(std::move(file)) { restore(); }

void PersistedScope::restore() {
  std::optional<std::string> text;
  try {
    text = readStateFile(file_);
  } catch (const StateFileTooLargeError& error) {
    setAside(error.what());
    return;
  } catch (const std::system_error& error) {
    // Unreadable is not damaged: the folders are still in it once it can be read.
    held_ = true;
    problem_ = "the granted folders cannot be restored: " + std::string(error.what()) +
               "; the file stays as it is, and this run goes on without them";
    writeToLog(*problem_);
    return;
  }
  if (!text) return;  // nothing granted yet
  try {
    folders_ = parseFolders(*text);
  } catch (const std::exception& error) {
    setAside(error.what());
  }
}

void PersistedScope::setAside(const std::string& damage) {
  problem_ = "the granted folders in " + file_ + " are damaged (" + damage + ")";
  try {
    *problem_ += "; the file was kept as " + keepAside(file_);
  } catch (const std::system_error& error) {
    held_ = true;
    *problem_ += "; it cannot be moved aside (" + std::string(error.what()) + ") and stays as it is";
  }
  writeToLog(*problem_);
}

void PersistedScope::add(const std::string& folder) {
  if (!grantable(folder)) throw std::invalid_argument("not an absolute folder path: " + folder);
  Granted granted{folder, realPath(folder, FinalLink::Follow)};
  MutexLock lock(mutex_);
  if (held_) {
    throw std::runtime_error("cannot grant " + folder + ": the granted folders in " + file_ +
                             " were not restored, and saving would write over them");
  }
  if (std::ranges::find(folders_, granted) != folders_.end()) return;
  std::vector<Granted> next = folders_;
  next.push_back(granted);
  nlohmann::json list = nlohmann::json::array();
  for (const Granted& each : next) list.push_back({{"folder", each.folder}, {"real", each.real}});
  std::string text;
  try {
    text = nlohmann::json{{"folders", list}}.dump(2) + "\n";
  } catch (const nlohmann::json::type_error&) {
    throw std::invalid_argument("cannot keep a folder path that is not UTF-8: " + folder);
  }
  writeFileAtomically(file_, text);
  folders_ = std::move(next);
}

std::vector<std::string> PersistedScope::folders() const {
  MutexLock lock(mutex_);
  std::vector<std::string> folders;
  for (const Granted& granted : folders_) folders.push_back(granted.folder);
  return folders;
}

std::vector<std::string> PersistedScope::realFolders() const {
  MutexLock lock(mutex_);
  std::vector<std::string> reals;
  for (const Granted& granted : folders_) reals.push_back(granted.real);
  return reals;
}

std::optional<std::string> PersistedScope::problem() const {
  MutexLock lock(mutex_);
  return problem_;
}

}  // namespace quillmark
