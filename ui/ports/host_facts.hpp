// The `platform` value and the `deviceName` operation: what the interface
// knows of the computer, with the fall-backs that keep them from failing.
#pragma once

#include "ui/async/task.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

// "windows" or "macos" when the host reports that system, "linux" for anything
// else. It selects the default install roots, the process-list command and the
// X-Quillmark-Platform header.
std::string platformValue(std::string_view reported);

// The computer's name for the device sign-in; it never fails.
using DeviceName = std::function<Task<std::string>()>;

// The host's host-name operation: a name, or none when the system gives none.
using HostName = std::function<Task<std::optional<std::string>>()>;

// A DeviceName over `hostName`: the name as the host reports it (an empty one
// too), or "this computer" when it gives none or fails.
DeviceName makeDeviceName(HostName hostName);

}  // namespace quillmark
