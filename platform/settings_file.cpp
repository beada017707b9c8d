#include "platform/settings_file.hpp"

#include "platform/linux/atomic_file.hpp"
#include "platform/state_file.hpp"

namespace quillmark {

namespace {

[[noreturn]] void damaged(const std::string& path, const std::string& why) {
  throw DamagedSettingsError("The settings file " + path + " is damaged: " + why);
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
    damaged(path, error.what());
  }
  if (!settings.is_object()) damaged(path, "it does not hold a JSON object");
  return settings;
}

void writeSettingsFile(const std::string& path, const nlohmann::json& settings) {
  writeFileAtomically(path, settings.dump(2) + "\n");
}

}  // namespace quillmark
