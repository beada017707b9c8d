#include "host/host_recorder_deps.hpp"

#include "host/host_app_updates.hpp"
#include "host/host_services.hpp"
#include "platform/updater/updater_service.hpp"

#include <stdexcept>

namespace quillmark {

namespace {

template <class Service>
Service& required(Application& application) {
  Service* service = application.service<Service>();
  if (service == nullptr) throw std::logic_error("a host service is missing");
  return *service;
}

// The ports the host's services own outlive every page, so the record only
// borrows them.
template <class Port>
std::shared_ptr<Port> borrowed(Port& port) {
  return std::shared_ptr<Port>(std::shared_ptr<void>(), &port);
}

}  // namespace

RecorderDeps hostRecorderDeps(Application& application, std::shared_ptr<TokenVault> tokens,
                              AppWindow& window, Tray& tray, ProcessControl& process) {
  OsFactsService& facts = required<OsFactsService>(application);
  RecorderDeps deps;
  deps.fs = borrowed(required<FileService>(application).port());
  deps.fetch = required<HttpFetchService>(application).fetch();
  deps.opener = borrowed(required<OpenerService>(application).port());
  deps.store = borrowed<SettingsStore>(required<SettingsStoreService>(application).port());
  deps.tokens = std::move(tokens);
  deps.platform = facts.platform();
  deps.game = std::make_shared<ProcessListProbe>(
      deps.platform, required<ProcessRunnerService>(application).runCommand());
  deps.autostart = borrowed(required<AutostartService>(application).port());
  deps.deviceName = makeDeviceName(facts.hostName());
  deps.appUpdates = std::make_shared<HostAppUpdates>(
      required<UpdaterService>(application).updater(), tray, process);
  deps.window = borrowed<WindowVisibility>(window);
  return deps;
}

}  // namespace quillmark
