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

}  // namespace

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
  std::lock_guard lock(mutex_);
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
