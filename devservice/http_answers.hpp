// The small vocabulary every route answers with: JSON bodies, the service's
// error body ({"error": ...} plus the account standing on a 403), and reading
// a request's JSON body, form fields and bearer token.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quillmark::devservice {

void answerJson(httplib::Response& res, int status, const nlohmann::json& body);
void answerError(httplib::Response& res, int status, const std::string& message);

// The 403 answers that carry the account's standing ("pending" or "blocked").
void answerStanding(httplib::Response& res, const std::string& standing);

// The body as a JSON object; none when it is not one.
std::optional<nlohmann::json> jsonBody(const httplib::Request& req);

// Fields of a request that came as JSON or as an HTML form; an empty object
// when it is neither.
nlohmann::json fieldsOf(const httplib::Request& req);

// The token of an "Authorization: Bearer ..." header, or none.
std::optional<std::string> bearerToken(const httplib::Request& req);

}  // namespace quillmark::devservice
