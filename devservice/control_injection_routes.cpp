// Control: what tests inject into the service's answers: events of their own,
// silent and dropped event streams, and faults in place of answers.
#include "devservice/control_support.hpp"

namespace quillmark::devservice {
namespace {

using Req = httplib::Request;
using Res = httplib::Response;

void addFaultControls(httplib::Server& server, ServiceState& state) {
  // Captures the state by reference and is copied into both routes, so that listing and adding
  // both answer the full list in the order faults.list gives.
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
      // Adding answers the whole list after the addition, not just the new fault.
      state.faults.add(faultFromJson(fields));
      return list();
    });
  });
  server.Delete("/control/faults", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json&) {
      // Clearing answers an empty array, which is the list as it now stands.
      state.faults.clear();
      return nlohmann::json::array();
    });
  });
}

}  // namespace

void addInjectionControls(httplib::Server& server, ServiceState& state) {
  addFaultControls(server, state);
  server.Post("/control/events", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      // Without account, the audience is app:*. With account, the audience is "app:" followed by
      // that account's id, and an unknown account gets 404.
      std::string audience = "app:*";
      if (fields.contains("account")) audience = "app:" + accountOf(state, fields).id;
      const auto& data = fields.value("data", nlohmann::json::object());
      // A string is sent as its own text, and any other JSON as its compact dump. For example,
      // "hi" gives hi without quotes, while {"a":1} gives {"a":1}.
      std::string dataText = data.is_string() ? data.get<std::string>() : data.dump();
      return nlohmann::json{
          {"id", state.hub.publish(audience, textField(fields, "event"), dataText, true)}};
    });
  });
  server.Post("/control/streams/silence", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json& fields) {
      state.hub.setSilent(fields.at("silent").get<bool>());
      return nlohmann::json::object();
    });
  });
  server.Post("/control/streams/drop", [&state](const Req& req, Res& res) {
    act(state, req, res, [&](const nlohmann::json&) {
      // The count is taken before dropAll, so the answer says how many streams were open.
      std::size_t open = state.hub.openCount();
      state.hub.dropAll();
      return nlohmann::json{{"dropped", open}};
    });
  });
}

}  // namespace quillmark::devservice
