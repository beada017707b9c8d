// The host services that act for the interface, as services of the window
// shell: the file service, HTTP, the opener, the process runner, the settings store,
// the OS facts and autostart. Each holds the port the interface reaches it by.
// They share one HostAccess: the grant check of the window "main", which takes
// in the folders granted at run time, and the worker threads their blocking
// work runs on. The first of them to stop stops the workers, before any service
// goes (the folders among them); the last to go takes the access along, before
// the loop the workers report to. Main thread only.
#pragma once

#include "host/host_autostart.hpp"
#include "host/host_commands.hpp"
#include "host/host_fetch.hpp"
#include "host/host_file_system.hpp"
#include "host/host_settings_store.hpp"
#include "host/host_url_opener.hpp"
#include "platform/linux/persisted_scope_service.hpp"

#include <memory>
#include <optional>
#include <stdexcept>

namespace quillmark {

// The registered service of that type; throws std::logic_error when there is none.
template <class Service>
Service& requiredService(const Application& application) {
  Service* service = application.service<Service>();
  if (service == nullptr) throw std::logic_error("a host service is missing");
  return *service;
}

class HostAccess {
 public:
  // `folders` must be registered with the same application.
  explicit HostAccess(PersistedScopeService& folders) : folders_(folders) {}
  HostAccess(const HostAccess&) = delete;
  HostAccess& operator=(const HostAccess&) = delete;

  // Made on first use, which must come after the folders are restored.
  const AccessGuard& guard(const Application& application);
  WorkerPool& pool() { return pool_; }

 private:
  PersistedScopeService& folders_;
  std::optional<AccessGuard> guard_;
  WorkerPool pool_;  // last, so running work ends before the guard it checks with
};

// A service over the shared host access.
class HostAccessService : public ShellService {
 public:
  explicit HostAccessService(std::shared_ptr<HostAccess> access) : access_(std::move(access)) {}
  void stop() override { access_->pool().stop(); }

 protected:
  HostAccess& access() { return *access_; }

 private:
  std::shared_ptr<HostAccess> access_;
};

class FileService final : public HostAccessService {
 public:
  using HostAccessService::HostAccessService;
  void initialise(Application& application) override { application_ = &application; }

  // Made on first use: the file service comes before the folders it checks against.
  FileSystemPort& port();

 private:
  Application* application_ = nullptr;
  std::unique_ptr<HostFileSystem> port_;
};

// Requests on the interface's behalf, as far as the HTTP grant reaches.
class HttpFetchService final : public HostAccessService {
 public:
  using HostAccessService::HostAccessService;
  void initialise(Application& application) override;

  const Fetch& fetch() const { return fetch_; }

 private:
  std::unique_ptr<HttpService> http_;
  Fetch fetch_;
};

class OpenerService final : public HostAccessService {
 public:
  using HostAccessService::HostAccessService;
  void initialise(Application& application) override;

  UrlOpener& port() { return *port_; }

 private:
  std::unique_ptr<HostUrlOpener> port_;
};

class ProcessRunnerService final : public HostAccessService {
 public:
  using HostAccessService::HostAccessService;
  void initialise(Application& application) override;

  const RunCommand& runCommand() const { return runCommand_; }

 private:
  RunCommand runCommand_;
};

// The store file is "recorder.json" in the application data folder.
class SettingsStoreService final : public HostAccessService {
 public:
  using HostAccessService::HostAccessService;
  void initialise(Application& application) override;

  HostSettingsStore& port() { return *port_; }

 private:
  std::unique_ptr<HostSettingsStore> port_;
};

class OsFactsService final : public HostAccessService {
 public:
  using HostAccessService::HostAccessService;
  void initialise(Application& application) override;

  const std::string& platform() const { return platform_; }
  const HostName& hostName() const { return hostName_; }

 private:
  std::string platform_;
  HostName hostName_;
};

// The program's own entry, starting it with `--minimized`.
class AutostartService final : public HostAccessService {
 public:
  using HostAccessService::HostAccessService;
  void initialise(Application& application) override;

  Autostart& port() { return *port_; }

 private:
  std::unique_ptr<HostAutostart> port_;
};

}  // namespace quillmark
