/*
 * Reads one JSON message from the page and maps it to a PageMessage, or to none when it is not a
 * message this code recognizes.
 */
#include "ui/screens/page_message.hpp"

#include <nlohmann/json.hpp>

namespace quillmark {

std::optional<PageMessage> parsePageMessage(std::string_view text) {
  // With exceptions off, text that is not JSON parses to a discarded value, which the object check
  // rejects.
  nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  // An "event" key decides the kind even when "action" is also present.
  if (auto event = message.find("event"); event != message.end()) {
    if (*event == "ready") return PageMessage{.kind = PageMessage::Kind::Ready};
    if (*event == "online") return PageMessage{.kind = PageMessage::Kind::Online};
    if (*event == "visible") return PageMessage{.kind = PageMessage::Kind::Visible};
    return std::nullopt;
  }
  auto action = message.find("action");
  if (action == message.end() || !action->is_string() || action->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  PageMessage result{.kind = PageMessage::Kind::Action, .action = action->get<std::string>()};
  // An absent or null value leaves the value empty; any value that is not text rejects the whole
  // message.
  if (auto value = message.find("value"); value != message.end() && !value->is_null()) {
    if (!value->is_string()) return std::nullopt;
    result.value = value->get<std::string>();
  }
  return result;
}

}  // namespace quillmark
