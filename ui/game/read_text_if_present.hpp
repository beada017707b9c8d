// Reading a discovery or saved-data file that may well be missing or
// unreadable, where either simply means "nothing to learn here".
#pragma once

#include "ui/async/task.hpp"
#include "ui/ports/file_system_port.hpp"

#include <optional>
#include <string>

namespace quillmark {

// The file's text, or none when it does not exist or any file operation on it
// fails. Never fails. `fs` must outlive the task.
Task<std::optional<std::string>> readTextIfPresent(FileSystemPort& fs, std::string path);

}  // namespace quillmark
