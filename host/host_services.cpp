/*
 * Builds each host service's port over the shared access. The guard is made once, from the
 * application's capability and the granted folders' scope, and every port here reuses that one
 * guard and the one worker pool.
 */
#include "host/host_services.hpp"

namespace quillmark {

const AccessGuard& HostAccess::guard(const Application& application) {
  // Later calls return this same guard, whichever application they are passed.
  if (!guard_) guard_.emplace(application.context().capability, folders_.scope());
  return *guard_;
}

FileSystemPort& FileService::port() {
  // Made once and kept, so repeated calls hand out the same port; initialise must already have
  // stored the application.
  if (!port_) {
    port_ = std::make_unique<HostFileSystem>(access().guard(*application_), access().pool());
  }
  return *port_;
}

void HttpFetchService::initialise(Application& application) {
  http_ = std::make_unique<HttpService>(application.loop(), access().guard(application));
  fetch_ = hostFetch(*http_);
}

void OpenerService::initialise(Application& application) {
  port_ = std::make_unique<HostUrlOpener>(access().guard(application), access().pool());
}

void ProcessRunnerService::initialise(Application& application) {
  runCommand_ = hostRunCommand(access().guard(application), access().pool());
}

void SettingsStoreService::initialise(Application& application) {
  port_ = std::make_unique<HostSettingsStore>(
      access().guard(application), access().pool(),
      HostSettingsStore::defaultFile(application.context().package.identifier));
}

void OsFactsService::initialise(Application& application) {
  platform_ = hostPlatform();
  hostName_ = hostHostName(access().guard(application));
}

void AutostartService::initialise(Application& application) {
  port_ = std::make_unique<HostAutostart>(access().guard(application), access().pool(),
                                          programAutostartEntry());
}

}  // namespace quillmark
