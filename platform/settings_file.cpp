#include "platform/settings_file.hpp"

#include "platform/linux/atomic_file.hpp"
#include "platform/state_file.hpp"

#include <algorithm>
#include <string_view>

namespace quillmark {

namespace {

// The start shows this message as it is: it names the file and says what the
// user can do, and holds none of the file's bytes, which may be anything.
[[noreturn]] void damaged(const std::string& path, const std::string& why) {
  throw DamagedSettingsError("The settings file " + path + " is damaged: " + why +
                             ". Move the file away to start afresh with default settings.");
}

// The line, counted from 1, of the byte at `position` (counted from 1, as the
// parser reports the last byte it read).
std::size_t lineAt(const std::string& text, std::size_t position) {
  const std::string_view read = std::string_view(text).substr(0, position > 0 ? position - 1 : 0);
  return 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
}

}  // namespace

nlohmann::json readSettingsFile(const std::string& path) {
  std::optional<std::string> text;
  try {
    text = readStateFile(path);
  } catch (const StateFileTooLargeError& error) {
    damaged(path, error.what());
  }
  if (!text) return nlohmann::json::object();
  nlohmann::json settings;
  try {
    settings = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::parse_error& error) {
    damaged(path, "it is not valid JSON at line " + std::to_string(lineAt(*text, error.byte)));
  }
  if (!settings.is_object()) damaged(path, "it does not hold a JSON object");
  return settings;
}

void writeSettingsFile(const std::string& path, const nlohmann::json& settings) {
  writeFileAtomically(path, settings.dump(2) + "\n");
}

}  // namespace quillmark
