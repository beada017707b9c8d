/*
 * Builds the two error types from a message plus their own detail, and turns an exception or
 * stored failure into text.
 */
#include "ui/core/errors.hpp"

#include <utility>

namespace quillmark {

ApiError::ApiError(int status, const std::string& message, std::optional<std::string> standing)
    : std::runtime_error(message), status_(status), standing_(std::move(standing)) {}

SignInError::SignInError(std::string reason, const std::string& message)
    : std::runtime_error(message), reason_(std::move(reason)) {}

std::string errorText(const std::exception& error) { return error.what(); }

// Rethrows to recover the type: std::exception gives what(), thrown strings and C strings are used
// as they are, anything else gets a fixed text, and a null pointer gives "no error".
std::string errorText(const std::exception_ptr& failure) {
  if (!failure) return "no error";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (const std::string& text) {
    return text;
  } catch (const char* text) {
    return text;
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace quillmark
