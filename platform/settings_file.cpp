#include "platform/settings_file.hpp"

#include "platform/file_service.hpp"
#include "platform/linux/atomic_file.hpp"

namespace quillmark {

nlohmann::json readSettingsFile(const std::string& path) {
  if (!files::exists(path)) return nlohmann::json::object();
  std::string text = files::readFile(path);
  nlohmann::json settings;
  try {
    settings = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    throw DamagedSettingsError("The settings file " + path + " is damaged: " + error.what());
  }
  if (!settings.is_object()) {
    throw DamagedSettingsError("The settings file " + path +
                               " is damaged: it does not hold a JSON object");
  }
  return settings;
}

void writeSettingsFile(const std::string& path, const nlohmann::json& settings) {
  writeFileAtomically(path, settings.dump(2) + "\n");
}

}  // namespace quillmark
