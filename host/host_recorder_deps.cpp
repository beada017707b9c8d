#include "host/host_recorder_deps.hpp"

#include "host/host_app_updates.hpp"
#include "host/host_services.hpp"
#include "platform/updater/updater_service.hpp"

#include <malloc.h>

namespace quillmark {

namespace {

// The ports the host's services own outlive every page, so the record only
// borrows them.
template <class Port>
std::shared_ptr<Port> borrowed(Port& port) {
  return std::shared_ptr<Port>(std::shared_ptr<void>(), &port);
}

}  // namespace

RecorderDeps hostRecorderDeps(Application& application, std::shared_ptr<TokenVault> tokens,
                              AppWindow& window, Tray& tray, ProcessControl& process) {
  OsFactsService& facts = requiredService<OsFactsService>(application);
  RecorderDeps deps;
  deps.fs = borrowed(requiredService<FileService>(application).port());
  deps.fetch = requiredService<HttpFetchService>(application).fetch();
  deps.opener = borrowed(requiredService<OpenerService>(application).port());
  deps.store = borrowed<SettingsStore>(requiredService<SettingsStoreService>(application).port());
  deps.tokens = std::move(tokens);
  deps.platform = facts.platform();
  deps.game = std::make_shared<ProcessListProbe>(
      deps.platform, requiredService<ProcessRunnerService>(application).runCommand());
  deps.autostart = borrowed(requiredService<AutostartService>(application).port());
  deps.deviceName = makeDeviceName(facts.hostName());
  deps.appUpdates = std::make_shared<HostAppUpdates>(
      requiredService<UpdaterService>(application).updater(), tray, process);
  deps.window = borrowed<WindowVisibility>(window);
  // glibc keeps freed memory in its arenas for later allocations; this gives
  // back the free pages inside each of them (a value tree's blocks lie among
  // what stays) and the free top of the main one.
  deps.releaseMemory = [] { malloc_trim(0); };
  return deps;
}

}  // namespace quillmark
