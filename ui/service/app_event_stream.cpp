/*
 * Connects the account-wide event stream to its handlers. The constructor hands EventStream three
 * things: an open operation that calls appEvents with the last event id, a handler that routes
 * each event through dispatch, and options whose refused test reports to handlers.refused before
 * deciding. dispatch ignores unknown event names before parsing, so only the three known events
 * are read as JSON.
 */
#include "ui/service/app_event_stream.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

namespace quillmark {

namespace {

std::optional<std::string> textField(const nlohmann::json& data, const char* name) {
  auto field = data.find(name);
  if (field == data.end() || !field->is_string()) return std::nullopt;
  return field->get<std::string>();
}

void dispatch(const AppEventHandlers& handlers, const StreamEvent& event) {
  if (event.event != "account" && event.event != "release" && event.event != "format") return;
  const nlohmann::json data = nlohmann::json::parse(event.data);  // not JSON: dropped
  if (event.event == "account") {
    if (std::optional<std::string> status = textField(data, "status")) handlers.standing(*status);
  } else if (event.event == "release") {
    std::optional<std::string> kind = textField(data, "kind");
    std::optional<std::string> version = textField(data, "version");
    // Both fields must be text and kind one of the two names; otherwise nothing is reported.
    if (kind && (*kind == "addon" || *kind == "app") && version) {
      handlers.release(ReleaseNotice{*kind, *version});
    }
  } else {
    auto accepted = data.find("accepted");
    // Only an explicit false counts; a missing, null or non-boolean accepted is ignored.
    const bool refused = accepted != data.end() && accepted->is_boolean() && !accepted->get<bool>();
    if (refused && handlers.formatRefused) handlers.formatRefused();
  }
}

bool refusesTheAppStream(const AppEventHandlers& handlers, const ApiError& error) {
  try {
    handlers.refused(error);
  } catch (...) {
    // The handler's failure does not change what the status means.
  }
  return error.status() == 401 || error.status() == 403 || error.status() == 404;
}

EventStreamOptions appStreamOptions(const AppEventHandlers& handlers) {
  EventStreamOptions options;
  // The lambda keeps its own copy of the handlers, so it does not depend on the constructor's
  // argument.
  options.refused = [handlers](const ApiError& error) {
    return refusesTheAppStream(handlers, error);
  };
  return options;
}

}  // namespace

AppEventStream::AppEventStream(const ServiceApi& api, AppEventHandlers handlers)
    : stream_(
          [&api](CancelToken abort, std::optional<std::string> lastEventId) {
            // On the first connection there is no id, and an empty text is sent.
            return api.appEvents(std::move(abort), lastEventId.value_or(""));
          },
          [handlers](const StreamEvent& event) { dispatch(handlers, event); },
          appStreamOptions(handlers)) {}

}  // namespace quillmark
