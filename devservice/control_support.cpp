/*
 * Runs control actions and answers their JSON. act parses the request's fields, takes the state's
 * lock for the action alone, and turns the exceptions thrown by the helpers into 400 or 404
 * answers. textField, accountOf and deviceOf throw those exceptions, so an action can read what it
 * needs without checking each field itself.
 */
#include "devservice/control_support.hpp"

#include "devservice/http_answers.hpp"

namespace quillmark::devservice {

void act(ServiceState& state, const httplib::Request& req, httplib::Response& res,
         const std::function<nlohmann::json(const nlohmann::json&)>& action) {
  try {
    // The body is parsed before the lock is taken, so parsing holds up no other route.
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

std::string textField(const nlohmann::json& fields, const char* name) {
  // Missing, non-string and empty fields all give the same message, for example "Give userCode.".
  if (!fields.contains(name) || !fields.at(name).is_string() ||
      fields.at(name).get<std::string>().empty()) {
    throw std::invalid_argument(std::string("Give ") + name + ".");
  }
  return fields.at(name);
}

Account& accountOf(ServiceState& state, const nlohmann::json& fields) {
  // A missing account field is a 400 from textField, while an unknown id is a NotFound answered
  // 404.
  Account* account = state.accounts.find(textField(fields, "account"));
  if (account == nullptr) throw NotFound("There is no such account.");
  return *account;
}

DeviceCode& deviceOf(ServiceState& state, const nlohmann::json& fields) {
  DeviceCode* code = state.devices.byUserCode(textField(fields, "userCode"));
  if (code == nullptr) throw NotFound("There is no such sign-in code.");
  return *code;
}

nlohmann::json accountJson(const Account& account) {
  nlohmann::json json = userJson(account);
  json["standing"] = account.standing;
  return json;
}

}  // namespace quillmark::devservice
