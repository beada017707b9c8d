/*
 * Builds the closures behind the run-command and host-name ports. Each one checks its grant with
 * the guard before it starts a process or reads the host name.
 */
#include "host/host_commands.hpp"

#include "platform/os_facts.hpp"
#include "platform/process_runner.hpp"

namespace quillmark {

namespace {

Task<std::optional<std::string>> checkedHostName(const AccessGuard& guard) {
  guard.checkCommand({HostService::OsFacts, "hostname"});
  co_return osHostName();
}

}  // namespace

RunCommand hostRunCommand(const AccessGuard& guard, WorkerPool& pool) {
  return [&guard, &pool](std::string name, std::vector<std::string> args) {
    return offLoop(pool, [&guard, name = std::move(name), args = std::move(args)] {
      // The program and arguments come from the granted entry that checkProcess returns, not from
      // the caller's name.
      const CommandEntry& entry = guard.checkProcess(name, args);
      ProcessOutput output = runProcess(entry.program, entry.args);
      return CommandOutput{output.code, std::move(output.stdoutBytes)};
    });
  };
}

HostName hostHostName(const AccessGuard& guard) {
  return [&guard] { return checkedHostName(guard); };
}

std::string hostPlatform() { return platformValue(osPlatformName()); }

}  // namespace quillmark
