// Reading and writing a settings file: one JSON object whose members are the
// settings keys, written indented by two spaces. Blocking; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace quillmark {

// A settings file that exists but does not hold a JSON object, or is far larger
// than any the program writes. The file is left as it is, so the user's
// settings can still be recovered from it. The message is one for the user: it
// names the file (and the line where it stops being JSON) and says what to do,
// and quotes none of the file's bytes.
class DamagedSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The object in the file, or an empty object when there is no file yet.
// Throws DamagedSettingsError, or std::system_error when it cannot be read.
nlohmann::json readSettingsFile(const std::string& path);

// Replaces the file atomically with `settings`.
void writeSettingsFile(const std::string& path, const nlohmann::json& settings);

}  // namespace quillmark
