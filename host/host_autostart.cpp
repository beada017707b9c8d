/*
 * Builds the program's autostart entry and runs each port operation on the worker pool. Each
 * operation checks the guard's grant for the matching autostart command before it reads or changes
 * the entry.
 */
#include "host/host_autostart.hpp"

#include "config/package_identity.hpp"
#include "platform/linux/app_folders.hpp"

namespace quillmark {

namespace {

Command autostartCommand(std::string_view operation) { return {HostService::Autostart, operation}; }

}  // namespace

AutostartEntry programAutostartEntry() {
  std::string name = packageIdentity().productName;
  return AutostartEntry(autostartFolder() + "/" + name + ".desktop", name, thisExecutable(),
                        {"--minimized"});
}

HostAutostart::HostAutostart(const AccessGuard& guard, WorkerPool& pool, AutostartEntry entry)
    : guard_(guard), pool_(pool), entry_(std::move(entry)) {}

Task<bool> HostAutostart::isEnabled() {
  // The work captures the guard and this object's entry by reference, so this port must outlive
  // every task it returns.
  return offLoop(pool_, [&guard = guard_, &entry = entry_] {
    guard.checkCommand(autostartCommand("isEnabled"));
    return entry.isEnabled();
  });
}

Task<void> HostAutostart::enable() {
  return offLoop(pool_, [&guard = guard_, &entry = entry_] {
    guard.checkCommand(autostartCommand("enable"));
    entry.enable();
  });
}

Task<void> HostAutostart::disable() {
  return offLoop(pool_, [&guard = guard_, &entry = entry_] {
    guard.checkCommand(autostartCommand("disable"));
    entry.disable();
  });
}

}  // namespace quillmark
