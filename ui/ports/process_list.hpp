// Telling from the system's process list whether the game runs: which listing
// command to run on each platform, and how to read its output. Pure; the
// game-process probe runs the command through the host's process runner.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

struct ProcessListCommand {
  std::string name;
  std::vector<std::string> args;
};

// "tasklist /FO CSV /NH" on "windows", "ps -axco command" on "macos", and none
// elsewhere: there the answer cannot be told.
std::optional<ProcessListCommand> processListCommand(std::string_view platform);

// Whether the output of a listing that ended with exit code 0 shows a game
// client: on "windows" a line that begins with a quoted image name such as
// "WowClassicT-64.exe" (wow, optional classic, optional b or t, optional -64,
// .exe, any letter case); on "macos" a line that begins with "World of
// Warcraft" not followed by " Launcher".
bool processListShowsGame(std::string_view platform, std::string_view output);

}  // namespace quillmark
