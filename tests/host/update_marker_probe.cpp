// A run of the program that dies inside an update's install, for the app
// updater's marker test: it checks for an update with the settings file given
// as its argument, and the install it starts kills the process at once, as an
// installer that takes the program down would, with no clean-up of any kind.
#include "host/host_settings_store.hpp"
#include "tests/support/fake_app_updates.hpp"
#include "tests/support/host/real_waits.hpp"
#include "ui/shell/app_updater.hpp"

#include <csignal>
#include <iostream>

using namespace quillmark;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  Capability capability = mainCapability("https://svc.example/", "https://chat.example/invite");
  PersistedScope folders{argv[2]};
  AccessGuard guard{capability, folders};
  testing::VirtualLoop loop;
  WorkerPool pool{1};
  HostSettingsStore store{guard, pool, argv[1]};
  testing::FakeAppUpdates port;
  port.offered = "0.2.0";
  port.onInstall = [] { std::raise(SIGKILL); };
  AppUpdater updater(port, store, [] { return readyTask(std::optional<InstallHold>()); },
                     [] { return readyTask(true); });
  testing::waitForTask(loop, updater.load());
  Task<void> check = updater.check();
  testing::waitUntil(loop, [&check] { return check.done(); });
  std::cout << "the install did not end the process\n";
  return 1;
}
