// Everything the development service knows, and the actions that change more
// than one part of it and tell the event streams. One mutex guards the data;
// the event hub, the faults and the request log guard themselves. With a state
// folder, the accounts, tokens, releases, uploads and settings are written to
// "state.json" there after every change and read back at start; sign-in codes
// and kept events are not.
#pragma once

#include "devservice/accounts.hpp"
#include "devservice/addon_releases.hpp"
#include "devservice/app_feed.hpp"
#include "devservice/device_codes.hpp"
#include "devservice/event_hub.hpp"
#include "devservice/faults.hpp"
#include "devservice/request_log.hpp"
#include "devservice/service_config.hpp"
#include "devservice/upload_store.hpp"

#include <httplib.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace quillmark::devservice {

struct ServiceOptions {
  std::string stateDir;  // empty: in memory only
  std::string signingKey = QUILLMARK_DEVSERVICE_KEY;  // minisign secret key, no password
};

class ServiceState {
 public:
  explicit ServiceState(ServiceOptions options);
  ServiceState(const ServiceState&) = delete;
  ServiceState& operator=(const ServiceState&) = delete;

  const ServiceOptions options;

  std::mutex mutex;  // guards the members from here to `app`
  ServiceConfig config;
  Accounts accounts;
  DeviceCodes devices;
  UploadStore uploads;
  AddonReleases addons;
  AppRelease app;

  EventHub hub;
  Faults faults;
  RequestLog requests;

  // The rest is called with `mutex` held.

  // Writes the state file, when there is a state folder.
  void save();

  // The signed-in account of a request, or nullptr after answering 401 (no or
  // an unknown token) or 403 (blocked; pending too unless `allowPending`).
  Account* authorize(const httplib::Request& req, httplib::Response& res, bool allowPending);

  void setStanding(Account& account, const std::string& standing);
  // Binds the code to the account of that name, made with the standing for new
  // accounts when there is none yet.
  Account& approveDevice(DeviceCode& code, const std::string& name);
  void declineDevice(DeviceCode& code);
  void expireDevice(DeviceCode& code);
  // Closes the event streams opened with the tokens that went.
  void closeStreamsOf(const std::vector<std::string>& tokenHashes);

  void publishAddon(AddonRelease release);
  void publishApp(AppRelease release);
  // Changes the settings given (std::invalid_argument names a bad one); a
  // change of `formatAccepted` is told to every app stream.
  void configure(const nlohmann::json& fields);

  std::int64_t nowMs() const;

 private:
  void tellDevicesOf(const std::string& accountId);
  void tellDevice(const DeviceCode& code);
  void load();
};

// The service root a request reached, "http://host:port/", for the links the
// service hands out: the client's own origin, whatever name it used.
std::string serviceRoot(const httplib::Request& req);

}  // namespace quillmark::devservice
