// Facts about the operating system that the interface may ask for.
#pragma once

#include <optional>
#include <string>

namespace quillmark {

// The system's name as the OS facts service reports it: "linux", "macos",
// "windows", or another lower-case name.
std::string osPlatformName();

// The computer's host name, or none when the system gives none.
std::optional<std::string> osHostName();

}  // namespace quillmark
