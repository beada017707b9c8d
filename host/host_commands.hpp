// The host operations behind the small ports: the process runner, limited to
// the granted commands (the game probe's process list), and the OS facts'
// host name (the device name). Each checks its grant first. The guard and the
// pool must outlive the operations.
#pragma once

#include "platform/access_guard.hpp"
#include "platform/worker_pool.hpp"
#include "ui/ports/game_process_probe.hpp"
#include "ui/ports/host_facts.hpp"

namespace quillmark {

// Starts the program of the granted entry that `name` and exactly these
// arguments ask for, off the loop thread, and gives its exit code and output.
RunCommand hostRunCommand(const AccessGuard& guard, WorkerPool& pool);

HostName hostHostName(const AccessGuard& guard);

// The platform the OS facts service reports, as the interface's `platform`.
std::string hostPlatform();

}  // namespace quillmark
