/*
 * Constructors for the two failures that carry more than a message: each passes the message on and
 * keeps its extra fields.
 */
#include "ui/service/errors.hpp"

#include <utility>

namespace quillmark {

ApiError::ApiError(int status, const std::string& message, std::optional<std::string> standing)
    : std::runtime_error(message), status_(status), standing_(std::move(standing)) {}

SignInError::SignInError(std::string reason, const std::string& message)
    : std::runtime_error(message), reason_(std::move(reason)) {}

}  // namespace quillmark
