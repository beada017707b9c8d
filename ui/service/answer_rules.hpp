// The service client's rules for what goes out with every request and how a
// failed answer is read: header value cleaning, the failure message and the
// account standing of a 403 answer. Pure functions, shared by every call.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

// Keeps ASCII letters, digits and ".+_-", then the first 40 of those.
std::string cleanHeaderValue(std::string_view value);

// The message of a failed answer: the body's `error` field when it has one
// (even empty), else the status and the reason phrase joined by a blank and
// trimmed. `body` is the answer read as JSON, or an empty object.
std::string failureMessage(int status, std::string_view reason, const nlohmann::json& body);

// The standing ("pending" or "blocked") that a 403 answer's body gives.
std::string standingOf403(const nlohmann::json& body);

// The answer body read as a JSON object; anything else reads as an empty object.
nlohmann::json errorBodyOf(std::string_view bytes);

}  // namespace quillmark
