// HostAutostart: the autostart port over the program's XDG autostart entry,
// read and written off the loop thread. Loop thread only; the guard and the
// pool must outlive it.
#pragma once

#include "platform/access_guard.hpp"
#include "platform/linux/autostart_entry.hpp"
#include "platform/worker_pool.hpp"
#include "ui/ports/autostart.hpp"

namespace quillmark {

// The program's own entry: "<product name>.desktop" in the autostart folder,
// starting this executable with exactly one argument, `--minimized`.
AutostartEntry programAutostartEntry();

class HostAutostart final : public Autostart {
 public:
  HostAutostart(const AccessGuard& guard, WorkerPool& pool, AutostartEntry entry);

  Task<bool> isEnabled() override;
  Task<void> enable() override;
  Task<void> disable() override;

 private:
  const AccessGuard& guard_;
  WorkerPool& pool_;
  const AutostartEntry entry_;
};

}  // namespace quillmark
