/*
 * Writes a status and a JSON body into responses, and reads JSON bodies, form fields and bearer
 * tokens out of requests. answerError and answerStanding both go through answerJson.
 */
#include "devservice/http_answers.hpp"

#include "ui/text/text_case.hpp"

namespace quillmark::devservice {

void answerJson(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void answerError(httplib::Response& res, int status, const std::string& message) {
  answerJson(res, status, {{"error", message}});
}

void answerStanding(httplib::Response& res, const std::string& standing) {
  // Any standing other than "blocked" gets the waiting message.
  const char* message = standing == "blocked" ? "This account is blocked by the admin"
                                              : "Waiting for approval by the admin";
  answerJson(res, 403, {{"error", message}, {"account", standing}});
}

std::optional<nlohmann::json> jsonBody(const httplib::Request& req) {
  // With exceptions off, malformed text parses to a discarded value, which is not an object, so
  // bad JSON and non-object JSON both give none.
  auto body = nlohmann::json::parse(req.body, nullptr, false);
  if (!body.is_object()) return std::nullopt;
  return body;
}

nlohmann::json fieldsOf(const httplib::Request& req) {
  if (auto body = jsonBody(req)) return *body;
  nlohmann::json fields = nlohmann::json::object();
  // A name given twice keeps the value seen last.
  for (const auto& [name, value] : req.params) fields[name] = value;
  return fields;
}

std::optional<std::string> bearerToken(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kScheme = "bearer ";
  // The scheme is matched case-insensitively, and the header must be longer than "bearer ", so
  // "Bearer " with nothing after it gives none. The token is not trimmed.
  if (header.size() <= kScheme.size() || toLowerText(header.substr(0, kScheme.size())) != kScheme) {
    return std::nullopt;
  }
  return header.substr(kScheme.size());
}

}  // namespace quillmark::devservice
