/*
 * Implements the shared service state: construction with a signed app release and an optional
 * reload from disk, persistence as one JSON file, authorization of requests by bearer token, and
 * the actions that change accounts, sign-in codes, releases and settings. Most actions edit the
 * data, publish an event on the hub under an "app:" or "device:" topic, and then call save so the
 * file follows the change. Declining or expiring a code only publishes.
 */
#include "devservice/service_state.hpp"

#include "devservice/http_answers.hpp"
#include "platform/file_service.hpp"
#include "platform/linux/atomic_file.hpp"
#include "quillmark/build_settings.hpp"
#include "ui/text/iso_time.hpp"

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace quillmark::devservice {
namespace {

std::string statePath(const std::string& folder) { return folder + "/state.json"; }

}  // namespace

// The app release starts as the build's own version, signed with the options' key and stamped with
// the current time; load replaces it when the state file holds an "app" entry.
ServiceState::ServiceState(ServiceOptions opts) : options(std::move(opts)) {
  app = makeAppRelease(std::string(build::kVersion), "", "", "", options.signingKey,
                       isoTime(nowMs()));
  if (!options.stateDir.empty()) load();
}

std::int64_t ServiceState::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void ServiceState::save() {
  if (options.stateDir.empty()) return;
  nlohmann::json saved = {{"config", configJson(config)},  {"accounts", accounts.toJson()},
                          {"uploads", uploads.toJson()},   {"addons", addons.toJson()},
                          {"app", appReleaseJson(app)},    {"lastEventId", hub.lastId()}};
  writeFileAtomically(statePath(options.stateDir), saved.dump());
}

void ServiceState::load() {
  // The folder is made on the first start so later saves can write into it; a missing file then
  // just means starting empty.
  std::filesystem::create_directories(options.stateDir);
  const std::string path = statePath(options.stateDir);
  if (!std::filesystem::exists(path)) return;
  // Parsing with exceptions turned off yields a discarded value for bad JSON, which then fails the
  // is_object check below.
  auto saved = nlohmann::json::parse(files::readFile(path), nullptr, false);
  if (!saved.is_object()) throw std::runtime_error(path + " is not a state file of this service");
  // Any failure from the loaders, including a bad setting thrown by updateConfig, is rethrown with
  // the file's path in the message.
  try {
    // Saved settings pass through the same checks as the control interface, so a file holding
    // keepAliveMs 0 stops the start.
    updateConfig(config, saved.value("config", nlohmann::json::object()));
    accounts.loadJson(saved.value("accounts", nlohmann::json::object()));
    uploads.loadJson(saved.value("uploads", nlohmann::json::object()));
    addons.loadJson(saved.value("addons", nlohmann::json::array()));
    if (saved.contains("app")) app = appReleaseFromJson(saved.at("app"));
    // The hub is given the last saved event id, or 0 when the file has none.
    hub.continueIdsAfter(saved.value("lastEventId", std::uint64_t{0}));
  } catch (const std::exception& error) {
    throw std::runtime_error(path + " cannot be read: " + error.what());
  }
}

Account* ServiceState::authorize(const httplib::Request& req, httplib::Response& res,
                                 bool allowPending) {
  auto token = bearerToken(req);
  // Having no token and having an unknown one both lead to the same 401.
  Account* account = token ? accounts.byToken(*token) : nullptr;
  if (account == nullptr) {
    answerError(res, 401, "Not signed in.");
    return nullptr;
  }
  // A blocked account is refused even when pending ones are allowed; answerStanding writes the
  // response that fits the standing.
  if (account->standing == "blocked" || (account->standing == "pending" && !allowPending)) {
    answerStanding(res, account->standing);
    return nullptr;
  }
  return account;
}

void ServiceState::setStanding(Account& account, const std::string& standing) {
  account.standing = standing;
  // The new standing goes to the account's own app topic, and then to each unexpired device code
  // bound to the account, before the change is saved.
  hub.publish("app:" + account.id, "account", nlohmann::json{{"status", standing}}.dump(), true);
  tellDevicesOf(account.id);
  save();
}

Account& ServiceState::approveDevice(DeviceCode& code, const std::string& name) {
  Account* account = accounts.findByName(name);
  // An unknown name makes a new account with the configured standing for new accounts, "pending"
  // unless changed.
  if (account == nullptr) account = &accounts.create(name, config.newAccounts);
  code.state = DeviceCode::State::Approved;
  code.accountId = account->id;
  tellDevice(code);
  save();
  return *account;
}

// Declining and expiring change only the sign-in code, which the state file does not hold, so
// neither calls save.
void ServiceState::declineDevice(DeviceCode& code) {
  code.state = DeviceCode::State::Denied;
  tellDevice(code);
}

void ServiceState::expireDevice(DeviceCode& code) {
  // The code's expiry is moved to the current time, and its device is told its state.
  code.expiresAtMs = nowMs();
  tellDevice(code);
}

void ServiceState::closeStreamsOf(const std::vector<std::string>& tokenHashes) {
  for (const std::string& hash : tokenHashes) hub.closeToken(hash);
  save();
}

void ServiceState::publishAddon(AddonRelease release) {
  // The event data is built before the release is moved into the store, because `release.version`
  // must not be read after the move.
  nlohmann::json data = {{"kind", "addon"}, {"version", release.version}};
  addons.publish(std::move(release));
  hub.publish("app:*", "release", data.dump(), true);
  save();
}

void ServiceState::publishApp(AppRelease release) {
  nlohmann::json data = {{"kind", "app"}, {"version", release.version}};
  app = std::move(release);
  hub.publish("app:*", "release", data.dump(), true);
  save();
}

void ServiceState::configure(const nlohmann::json& fields) {
  bool wasAccepted = config.formatAccepted;
  updateConfig(config, fields);
  // Only a real flip of formatAccepted is published; setting it to the value it already has, or
  // changing other fields, sends no event, but the settings are still saved.
  if (config.formatAccepted != wasAccepted) {
    hub.publish("app:*", "format", nlohmann::json{{"accepted", config.formatAccepted}}.dump(),
                true);
  }
  save();
}

void ServiceState::tellDevicesOf(const std::string& accountId) {
  for (const auto& [deviceCode, code] : devices.all()) {
    // Codes that have expired are skipped, so a device whose code lapsed hears nothing of its
    // account's standing.
    if (code.accountId == accountId && !code.expired(nowMs())) tellDevice(code);
  }
}

void ServiceState::tellDevice(const DeviceCode& code) {
  hub.publish("device:" + code.deviceCode, "device",
              nlohmann::json{{"status", stateName(code.state)}}.dump(), false);
}

std::string serviceRoot(const httplib::Request& req) {
  std::string host = req.get_header_value("Host");
  if (host.empty()) host = req.local_addr + ":" + std::to_string(req.local_port);
  return "http://" + host + "/";
}

}  // namespace quillmark::devservice
