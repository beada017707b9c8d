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
#include "platform/log.hpp"
#include "platform/state_file.hpp"

namespace quillmark {

namespace {

bool grantable(const std::string& folder) {
  return cleanPathParts(folder, kNativePathStyle).has_value();
}

// The file is {"folders": ["/path", ...]}; anything else is damaged.
std::vector<std::string> parseFolders(const std::string& text) {
  nlohmann::json json = nlohmann::json::parse(text);
  if (!json.is_object() || !json.contains("folders") || !json.at("folders").is_array()) {
    throw std::runtime_error("it holds no list of folders");
  }
  std::vector<std::string> folders;
  for (const nlohmann::json& entry : json.at("folders")) {
    if (!entry.is_string() || !grantable(entry.get<std::string>())) {
      throw std::runtime_error("it holds an entry that is no absolute folder path");
    }
    folders.push_back(entry.get<std::string>());
  }
  return folders;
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
  std::lock_guard lock(mutex_);
  if (held_) {
    throw std::runtime_error("cannot grant " + folder + ": the granted folders in " + file_ +
                             " were not restored, and saving would write over them");
  }
  if (std::ranges::find(folders_, folder) != folders_.end()) return;
  std::vector<std::string> next = folders_;
  next.push_back(folder);
  std::string text;
  try {
    text = nlohmann::json{{"folders", next}}.dump(2) + "\n";
  } catch (const nlohmann::json::type_error&) {
    throw std::invalid_argument("cannot keep a folder path that is not UTF-8: " + folder);
  }
  writeFileAtomically(file_, text);
  folders_ = std::move(next);
}

std::vector<std::string> PersistedScope::folders() const {
  std::lock_guard lock(mutex_);
  return folders_;
}

std::optional<std::string> PersistedScope::problem() const {
  std::lock_guard lock(mutex_);
  return problem_;
}

}  // namespace quillmark
