/*
 * Pure helpers for the service client. Header values are filtered character by character. Failure
 * messages prefer the body's error field. A 403's standing comes from the body's account field,
 * then from its error text. errorBodyOf gives the other two an object even for empty or non-JSON
 * bytes.
 */
#include "ui/service/answer_rules.hpp"

#include "ui/text/text_case.hpp"

namespace quillmark {

namespace {

bool isKept(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
         c == '+' || c == '_' || c == '-';
}

// Only spaces are trimmed, so status 0 with an empty reason gives "0 " and then "0"; all spaces
// give "".
std::string trimBlanks(std::string text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::optional<std::string> textField(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string cleanHeaderValue(std::string_view value) {
  std::string kept;
  for (char c : value) {
    if (isKept(c)) kept += c;
    // The check follows the append, so dropped characters do not count toward the 40.
    if (kept.size() == 40) break;
  }
  return kept;
}

std::string failureMessage(int status, std::string_view reason, const nlohmann::json& body) {
  if (body.is_object() && body.contains("error")) {
    const auto& error = body["error"];
    // A non-text error, such as an object or a number, is shown as its JSON text.
    return error.is_string() ? error.get<std::string>() : error.dump();
  }
  return trimBlanks(std::to_string(status) + " " + std::string(reason));
}

std::string standingOf403(const nlohmann::json& body) {
  // Any other account value falls through to the error text.
  if (auto account = textField(body, "account"); account == "pending" || account == "blocked") {
    return *account;
  }
  auto error = textField(body, "error");
  if (!error) return "blocked";
  if (*error == "Waiting for approval by the admin") return "pending";
  if (*error == "This account is blocked by the admin") return "blocked";
  // "blocked" is searched before the approval words, so a text holding both counts as blocked; no
  // error text, or no match, also counts as blocked.
  std::string lower = toLowerText(*error);
  if (lower.find("blocked") != std::string::npos) return "blocked";
  for (const char* word : {"approv", "pending", "waiting"}) {
    if (lower.find(word) != std::string::npos) return "pending";
  }
  return "blocked";
}

nlohmann::json errorBodyOf(std::string_view bytes) {
  // With exceptions off, bad JSON parses to a discarded value, which is not an object and so
  // becomes {}.
  auto body = nlohmann::json::parse(bytes, nullptr, false);
  return body.is_object() ? body : nlohmann::json::object();
}

}  // namespace quillmark
