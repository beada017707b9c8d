/*
 * Runs the platform's process-list command through the host and reads its output for the game. Any
 * way the answer cannot be had yields none.
 */
#include "ui/ports/game_process_probe.hpp"

#include "ui/ports/process_list.hpp"

namespace quillmark {

ProcessListProbe::ProcessListProbe(std::string platform, RunCommand run)
    : platform_(std::move(platform)), run_(std::move(run)) {}

Task<std::optional<bool>> ProcessListProbe::isRunning() {
  std::optional<ProcessListCommand> command = processListCommand(platform_);
  // With no command for this platform, nothing is run.
  if (!command) co_return std::nullopt;
  CommandOutput output;
  try {
    output = co_await run_(command->name, command->args);
  } catch (...) {
    co_return std::nullopt;
  }
  // A program ended by a signal has no code, which is also not 0.
  if (output.code != 0) co_return std::nullopt;
  co_return processListShowsGame(platform_, output.stdoutText);
}

}  // namespace quillmark
