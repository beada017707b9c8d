// The control interface under /control/: what tests and developers use to act
// as the administrator and the person in the browser, to publish releases, to
// push events and to inject faults. It is never faulted itself. Bodies are JSON
// objects (the admin's approval also comes as an HTML form from the
// verification page); answers are JSON, errors {"error": ...} with 400 or 404.
#include "tests/service/http_answers.hpp"
#include "tests/service/routes.hpp"
#include "tests/service/verify_page.hpp"
#include "ui/core/encoding.hpp"
#include "ui/core/iso_time.hpp"

#include <functional>
#include <stdexcept>

namespace quillmark::devservice {
namespace {

using Req = httplib::Request;
using Res = httplib::Response;

// A missing account, code or release: answered 404.
struct NotFound : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs a control action with the request's fields under the state's lock and
// turns its failures into answers.
void act(ServiceState& state, const Req& req, Res& res,
         const std::function<nlohmann::json(const nlohmann::json&)>& action) {
  // The fields are parsed inside the try and before the lock is taken, so a parse failure of a
  // caught kind is answered without holding state.mutex. Each action then runs entirely under the
  // lock. NotFound derives from runtime_error rather than invalid_argument, so it reaches only the
  // 404 branch. An at() on a missing key, or a get<bool>() on a value of the wrong type, lands in
  // the json branch as 400. Other exceptions leave act.
  try {
    nlohmann::json fields = fieldsOf(req);
    std::lock_guard lock(state.mutex);
    answerJson(res, 200, action(fields));
  } catch (const NotFound& error) {
    answerError(res, 404, error.what());
  } catch (const std::invalid_argument& error) {
    answerError(res, 400, error.what());
  } catch (const nlohmann::json::exception& error) {
    answerError(res, 400, std::string("A field is missing or has the wrong type: ") + error.what());
  }
}

// A required text field: absent, not a string or empty all throw invalid_argument naming the
// field. For example {"name":""} is answered 400 with "Give name.".
std::string text(const nlohmann::json& fields, const char* name) {
  if (!fields.contains(name) || !fields.at(name).is_string() ||
      fields.at(name).get<std::string>().empty()) {
    throw std::invalid_argument(std::string("Give ") + name + ".");
  }
  return fields.at(name);
}

// A missing "account" field is 400 through text; a value that matches no account is 404.
Account& accountOf(ServiceState& state, const nlohmann::json& fields) {
  Account* account = state.accounts.find(text(fields, "account"));
  if (account == nullptr) throw NotFound("There is no such account.");
  return *account;
}

// Codes are found by the user code a person types, not by the device code that devicesJson
// iterates by.
DeviceCode& deviceOf(ServiceState& state, const nlohmann::json& fields) {
  DeviceCode* code = state.devices.byUserCode(text(fields, "userCode"));
  if (code == nullptr) throw NotFound("There is no such sign-in code.");
  return *code;
}

// Only values that isStanding accepts pass; anything else is 400, with a message listing the three
// standings.
std::string standingOf(const nlohmann::json& fields) {
  std::string standing = text(fields, "standing");
  if (!isStanding(standing)) throw std::invalid_argument("standing must be approved, pending or blocked.");
  return standing;
}

// The user's public fields plus the standing, the shape every account answer in this file uses.
nlohmann::json accountJson(const Account& account) {
  nlohmann::json json = userJson(account);
  json["standing"] = account.standing;
  return json;
}

// Builds a snapshot for tests: every account with its standing, the latest addon release of both
// games, the app release, the config, the number of open event streams and the last event id.
nlohmann::json stateJson(ServiceState& state) {
  nlohmann::json accounts = nlohmann::json::array();
  for (const auto& [id, account] : state.accounts.all()) accounts.push_back(accountJson(account));
  nlohmann::json addons = nlohmann::json::object();
  for (const char* game : {"forever", "classic"}) {
    const AddonRelease* release = state.addons.latest(game);
    addons[game] = {{"version", release->version}, {"world", release->world},
                    {"defect", release->defect}};
  }
  return {{"config", configJson(state.config)},
          {"accounts", accounts},
          {"addon", addons},
          {"app", {{"version", state.app.version}, {"defect", state.app.defect}}},
          {"openStreams", state.hub.openCount()},
          {"lastEventId", state.hub.lastId()}};
}

// The expiry check wins over the stored state, so a code that was approved reads "expired" once
// its time has passed. The account is listed only when one is attached to the code.
nlohmann::json devicesJson(ServiceState& state) {
  nlohmann::json codes = nlohmann::json::array();
  for (const auto& [deviceCode, code] : state.devices.all()) {
    nlohmann::json item = {{"userCode", code.userCode}, {"deviceName", code.deviceName},
                           {"state", code.expired(state.nowMs()) ? "expired" : stateName(code.state)}};
    if (!code.accountId.empty()) item["account"] = code.accountId;
    codes.push_back(item);
  }
  return codes;
}

// For each slot it reports the key, revision, file hash and upload history, including duplicate
// flags and part counts. The file contents are left out; /control/uploads/file serves them.
nlohmann::json uploadsJson(ServiceState& state) {
  nlohmann::json slots = nlohmann::json::array();
  for (const auto& [key, slot] : state.uploads.all()) {
    nlohmann::json uploads = nlohmann::json::array();
    for (const UploadRecord& record : slot.uploads) {
      uploads.push_back({{"id", record.id}, {"at", record.at}, {"duplicate", record.duplicate},
                         {"parts", record.parts}});
    }
    slots.push_back({{"key", slotKeyJson(key)}, {"revision", slot.revision},
                     {"fileSha256", slot.fileSha}, {"uploads", uploads}});
  }
  return slots;
}

void addAccountControls(httplib::Server& server, ServiceState& state) {
  // The standing defaults to approved and tester defaults to true. The answer carries a fresh
  // token so that a test can call the API as this user at once, and save() persists the new
  // account.
  server.Post("/control/accounts", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      std::string standing = fields.contains("standing") ? standingOf(fields) : "approved";
      Account& account = state.accounts.create(text(fields, "name"), standing);
      account.tester = fields.value("tester", true);
      nlohmann::json answer = {{"account", accountJson(account)},
                               {"token", state.accounts.issueToken(account.id)}};
      state.save();
      return answer;
    });
  });
  server.Post("/control/accounts/standing", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      Account& account = accountOf(state, fields);
      state.setStanding(account, standingOf(fields));
      return accountJson(account);
    });
    // The admin's button on the verification page posts a form: answer it with a page.
    if (res.status == 200 && !jsonBody(req)) {
      res.set_content(outcomePage("Account approved",
                                  "The account is let in. Quillmark signs in by itself now."),
                      "text/html; charset=utf-8");
    }
  });
  server.Post("/control/accounts/tester", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      Account& account = accountOf(state, fields);
      // The field is required and must be a boolean; anything else is 400 through act's json
      // branch.
      account.tester = fields.at("tester").get<bool>();
      state.save();
      return accountJson(account);
    });
  });
  server.Post("/control/tokens", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      Account& account = accountOf(state, fields);
      std::string token = state.accounts.issueToken(account.id);
      state.save();
      return nlohmann::json{{"token", token}};
    });
  });
  // With a "token" field only that token is revoked; otherwise revokeAccount is applied to the
  // named account. Either way, the event streams of what was removed are closed, and the count is
  // answered.
  server.Post("/control/tokens/revoke", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      auto gone = fields.contains("token") ? state.accounts.revokeToken(text(fields, "token"))
                                           : state.accounts.revokeAccount(accountOf(state, fields).id);
      state.closeStreamsOf(gone);
      return nlohmann::json{{"revoked", gone.size()}};
    });
  });
}

void addDeviceControls(httplib::Server& server, ServiceState& state) {
  // GET routes go through act too, for the lock and the error answers; their fields are ignored.
  server.Get("/control/device", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json&) { return devicesJson(state); });
  });
  server.Post("/control/device/approve", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      DeviceCode& code = deviceOf(state, fields);
      // The expiry is checked before approval, so an expired code is answered 400 and stays
      // unapproved.
      if (code.expired(state.nowMs())) throw std::invalid_argument("The sign-in code has expired.");
      return accountJson(state.approveDevice(code, text(fields, "name")));
    });
  });
  server.Post("/control/device/decline", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      state.declineDevice(deviceOf(state, fields));
      return nlohmann::json::object();
    });
  });
  server.Post("/control/device/expire", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      state.expireDevice(deviceOf(state, fields));
      return nlohmann::json::object();
    });
  });
}

void addReleaseControls(httplib::Server& server, ServiceState& state) {
  server.Post("/control/addon/release", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      // The game defaults to "forever", world to true and the defect to none. The answer is built
      // before the release is moved into publishAddon, and building it afterwards would read a
      // moved-from release.
      AddonRelease release = makeAddonRelease(fields.value("game", "forever"),
                                              text(fields, "version"), fields.value("world", true),
                                              fields.value("defect", ""));
      nlohmann::json answer = releaseAnswer(release, serviceRoot(req));
      state.publishAddon(std::move(release));
      return answer;
    });
  });
  server.Post("/control/app/release", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      auto package = base64Decode(fields.value("package", ""));
      // Text that base64Decode refuses is answered 400 before any release is made.
      if (!package) throw std::invalid_argument("package must be Base64 text.");
      // The release is signed with the service's signing key and stamped with the service's
      // current time. As with addons, the manifest is taken before the move.
      AppRelease release = makeAppRelease(text(fields, "version"), fields.value("notes", ""),
                                          *package, fields.value("defect", ""),
                                          state.options.signingKey, isoTime(state.nowMs()));
      nlohmann::json answer = appManifest(release, serviceRoot(req));
      state.publishApp(std::move(release));
      return answer;
    });
  });
}

void addEventControls(httplib::Server& server, ServiceState& state) {
  server.Post("/control/events", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      // Without an account the event goes to every app ("app:*"); with one it goes to "app:<id>".
      // An unknown account is 404 before anything is published.
      std::string audience = "app:*";
      if (fields.contains("account")) audience = "app:" + accountOf(state, fields).id;
      const auto& data = fields.value("data", nlohmann::json::object());
      // String data is sent as it is; anything else, including the default empty object, is
      // serialized, so {"n":1} is sent as the text {"n":1}.
      std::string dataText = data.is_string() ? data.get<std::string>() : data.dump();
      return nlohmann::json{
          {"id", state.hub.publish(audience, text(fields, "event"), dataText, true)}};
    });
  });
  server.Post("/control/streams/silence", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      // "silent" is required and must be a boolean; a missing or mistyped value is 400.
      state.hub.setSilent(fields.at("silent").get<bool>());
      return nlohmann::json::object();
    });
  });
  server.Post("/control/streams/drop", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json&) {
      // The count is taken before dropAll, so the answer is how many streams were open at that
      // moment.
      std::size_t open = state.hub.openCount();
      state.hub.dropAll();
      return nlohmann::json{{"dropped", open}};
    });
  });
}

void addFaultControls(httplib::Server& server, ServiceState& state) {
  // The GET and POST routes share this list, so POST answers with the whole list including the new
  // fault.
  auto list = [&state]() {
    nlohmann::json faults = nlohmann::json::array();
    for (const Fault& fault : state.faults.list()) faults.push_back(faultJson(fault));
    return faults;
  };
  server.Get("/control/faults", [&state, list](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json&) { return list(); });
  });
  server.Post("/control/faults", [&state, list](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      state.faults.add(faultFromJson(fields));
      return list();
    });
  });
  server.Delete("/control/faults", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json&) {
      state.faults.clear();
      // Answers an empty array, the same list a GET returns right after clearing.
      return nlohmann::json::array();
    });
  });
}

void addInspectionControls(httplib::Server& server, ServiceState& state) {
  server.Get("/control/state", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json&) { return stateJson(state); });
  });
  server.Get("/control/uploads", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json&) { return uploadsJson(state); });
  });
  // This route does not go through act: it reads query parameters instead of fields, takes the
  // lock itself and answers the stored file as plain text. A parameter that is absent gives an
  // empty string in the key.
  server.Get("/control/uploads/file", [&state](const Req& req, Res& res) {
    std::lock_guard lock(state.mutex);
    SlotKey key{req.get_param_value("account"), req.get_param_value("accountKey"),
                req.get_param_value("kind"), req.get_param_value("character")};
    const Slot* slot = state.uploads.find(key);
    // A slot that exists at revision 0 holds no file yet and gets the same 404 as a missing slot.
    if (slot == nullptr || slot->revision == 0) {
      answerError(res, 404, "The service holds nothing for this.");
      return;
    }
    res.set_content(slot->file, "text/plain");
  });
  server.Get("/control/requests", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json&) { return state.requests.list(); });
  });
}

}  // namespace

void addControlRoutes(httplib::Server& server, ServiceState& state) {
  // Answers the config as it stands after configure, which is not necessarily the fields that were
  // posted.
  server.Post("/control/config", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      state.configure(fields);
      return configJson(state.config);
    });
  });
  addAccountControls(server, state);
  addDeviceControls(server, state);
  addReleaseControls(server, state);
  addEventControls(server, state);
  addFaultControls(server, state);
  addInspectionControls(server, state);
}

}  // namespace quillmark::devservice
