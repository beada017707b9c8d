// GameProcessProbe (the `game` dependency): whether the game is running. The
// answer is true, false (the process list was read and the game is not in it)
// or none (it cannot be told). It never fails. Loop thread only.
//
// ProcessListProbe is the probe over the host's process runner: on "windows"
// and "macos" it runs that platform's listing command anew on every call and
// reads its output (ui/ports/process_list.hpp); an exit code other than 0, or a
// command that cannot be run, gives none. Elsewhere it gives none and runs
// nothing.
#pragma once

#include "ui/async/task.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

class GameProcessProbe {
 public:
  GameProcessProbe() = default;
  GameProcessProbe(const GameProcessProbe&) = delete;
  GameProcessProbe& operator=(const GameProcessProbe&) = delete;
  virtual ~GameProcessProbe() = default;

  virtual Task<std::optional<bool>> isRunning() = 0;
};

// What the host's process runner gives for a command that ran.
struct CommandOutput {
  std::optional<int> code;  // none when the program was ended by a signal
  std::string stdoutText;
};

// Runs one of the granted commands, by its name, with exactly these arguments.
using RunCommand =
    std::function<Task<CommandOutput>(std::string name, std::vector<std::string> args)>;

class ProcessListProbe final : public GameProcessProbe {
 public:
  ProcessListProbe(std::string platform, RunCommand run);

  Task<std::optional<bool>> isRunning() override;

 private:
  std::string platform_;
  RunCommand run_;
};

}  // namespace quillmark
