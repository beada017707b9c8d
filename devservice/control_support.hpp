// What the control routes share: running an action with the request's fields
// under the state's lock, reading required fields, and finding the account or
// sign-in code a request names. The route groups are declared here and added
// by addControlRoutes.
#pragma once

#include "devservice/service_state.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>

namespace quillmark::devservice {

// A missing account, code or release: answered 404.
struct NotFound : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs `action` with the request's fields under the state's lock and answers
// what it gives; std::invalid_argument and JSON type errors become 400, NotFound 404.
void act(ServiceState& state, const httplib::Request& req, httplib::Response& res,
         const std::function<nlohmann::json(const nlohmann::json&)>& action);

// A required, non-empty text field.
std::string textField(const nlohmann::json& fields, const char* name);

Account& accountOf(ServiceState& state, const nlohmann::json& fields);
DeviceCode& deviceOf(ServiceState& state, const nlohmann::json& fields);
// The user record with the account's standing.
nlohmann::json accountJson(const Account& account);

void addAccountControls(httplib::Server& server, ServiceState& state);
void addReleaseControls(httplib::Server& server, ServiceState& state);
void addInjectionControls(httplib::Server& server, ServiceState& state);
void addInspectionControls(httplib::Server& server, ServiceState& state);

}  // namespace quillmark::devservice
