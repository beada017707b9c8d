// The host: the process entry, the run operation that assembles the window
// shell and its services, the set-up step and the answer to a second start.
// Everything runs on the main thread; run() never returns.
#pragma once

#include "platform/linux/application.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The process entry: calls run and nothing else.
void entry_point();

// Builds and runs the host. Either the event loop ends the process, or a start
// failure terminates it at once with a message on standard error.
[[noreturn]] void run();

// The set-up step, once the loop is ready and the window exists: removes the
// temporary files that saves cut short by a crash left beside the program's
// state files (saying in the log what could not go), then registers the vault
// service with its salt file (only the path is fixed; the folder need not exist
// yet). Throws when the per-user application data folders cannot be resolved or
// the service cannot be registered.
void setup_app(Application& application);

// "salt.txt" in the per-user local application data folder of the program
// `identifier`. Throws when that folder cannot be resolved.
std::string vaultSaltFile(std::string_view identifier);

// A later start of the program: shows, unminimizes and focuses the window
// "main", going on past a step that fails. The arguments and the directory
// (including a --minimized) change nothing.
void on_second_instance(Application& application, const std::vector<std::string>& arguments,
                        const std::string& directory);

}  // namespace quillmark
