#include "platform/persisted_scope.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "config/path_pattern.hpp"
#include "platform/linux/app_folders.hpp"
#include "platform/linux/atomic_file.hpp"
#include "platform/linux/real_path.hpp"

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
  std::error_code unknown;
  if (!std::filesystem::exists(file_, unknown) && !unknown) return;  // nothing granted yet
  try {
    std::ifstream in(file_, std::ios::binary);
    if (!in) throw std::runtime_error("it cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    folders_ = parseFolders(text.str());
  } catch (const std::exception& error) {
    problem_ = "the granted folders in " + file_ + " could not be read (" + error.what() + ")";
    std::error_code moved;
    std::filesystem::rename(file_, file_ + ".damaged", moved);
    *problem_ +=
        moved ? "; the file stays as it is" : "; the file was kept as " + file_ + ".damaged";
  }
}

void PersistedScope::add(const std::string& folder) {
  if (!grantable(folder)) throw std::invalid_argument("not an absolute folder path: " + folder);
  Granted granted{folder, realPath(folder, FinalLink::Follow)};
  std::lock_guard lock(mutex_);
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
  std::lock_guard lock(mutex_);
  std::vector<std::string> folders;
  for (const Granted& granted : folders_) folders.push_back(granted.folder);
  return folders;
}

std::vector<std::string> PersistedScope::realFolders() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> reals;
  for (const Granted& granted : folders_) reals.push_back(granted.real);
  return reals;
}

std::optional<std::string> PersistedScope::problem() const {
  std::lock_guard lock(mutex_);
  return problem_;
}

}  // namespace quillmark
