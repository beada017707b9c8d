// Control: what tests read back: the service's state, the sign-in codes, what
// the uploads left, and the requests the program made.
#include "devservice/control_support.hpp"
#include "devservice/http_answers.hpp"
#include "ui/savedvars/canonical_json.hpp"

namespace quillmark::devservice {
namespace {

using Req = httplib::Request;
using Res = httplib::Response;

nlohmann::json stateJson(ServiceState& state) {
  nlohmann::json accounts = nlohmann::json::array();
  for (const auto& [id, account] : state.accounts.all()) accounts.push_back(accountJson(account));
  nlohmann::json addons = nlohmann::json::object();
  // Exactly these two games are listed under addon, each with the version, world and defect of its
  // latest release.
  for (const char* game : {"forever", "classic"}) {
    const AddonRelease* release = state.addons.latest(game);
    addons[game] = {
        {"version", release->version}, {"world", release->world}, {"defect", release->defect}};
  }
  return {{"config", configJson(state.config)},
          {"accounts", accounts},
          {"addon", addons},
          {"app", {{"version", state.app.version}, {"defect", state.app.defect}}},
          {"openStreams", state.hub.openCount()},
          {"lastEventId", state.hub.lastId()}};
}

nlohmann::json devicesJson(ServiceState& state) {
  nlohmann::json codes = nlohmann::json::array();
  for (const auto& [deviceCode, code] : state.devices.all()) {
    // An expired code shows as expired whatever its stored state, because expiry is judged against
    // the current time rather than stored.
    std::string shown = code.expired(state.nowMs()) ? "expired" : stateName(code.state);
    nlohmann::json item = {
        {"userCode", code.userCode}, {"deviceName", code.deviceName}, {"state", shown}};
    // account appears only once the code has been tied to an account.
    if (!code.accountId.empty()) item["account"] = code.accountId;
    codes.push_back(item);
  }
  return codes;
}

nlohmann::json slotsJson(ServiceState& state) {
  nlohmann::json slots = nlohmann::json::array();
  // readable tells whether the slot holds parsed content. base and content are added only in that
  // case.
  for (const auto& [key, slot] : state.uploads.all()) {
    nlohmann::json item = {{"key", slotKeyJson(key)},
                           {"revision", slot.revision},
                           {"readable", slot.held.has_value()},
                           {"uploads", uploadsJson(slot.uploads)}};
    if (slot.held) {
      item["base"] = slot.held->base;
      item["content"] = slot.content;
    }
    slots.push_back(item);
  }
  return slots;
}

}  // namespace

void addInspectionControls(httplib::Server& server, ServiceState& state) {
  server.Get("/control/device", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json&) { return devicesJson(state); });
  });
  server.Get("/control/state", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json&) { return stateJson(state); });
  });
  server.Get("/control/uploads", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json&) { return slotsJson(state); });
  });
  server.Get("/control/uploads/content", [&state](const Req& req, Res& res) {
    // Takes the lock by hand instead of through act because the key comes from query parameters
    // and the answer is the raw held content, not a JSON value built by an action.
    std::lock_guard lock(state.mutex);
    // A missing parameter gives an empty string, so that part of the key is empty.
    SlotKey key{req.get_param_value("account"), req.get_param_value("accountKey"),
                req.get_param_value("kind"), req.get_param_value("character")};
    const Slot* slot = state.uploads.find(key);
    if (slot == nullptr || !slot->held) {
      answerError(res, 404, "The service holds nothing readable for this.");
      return;
    }
    // The held roots are answered as canonical JSON.
    res.set_content(canonicalJson(slot->held->roots), "application/json");
  });
  server.Get("/control/requests", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json&) { return state.requests.list(); });
  });
}

}  // namespace quillmark::devservice
