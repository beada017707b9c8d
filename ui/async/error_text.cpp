/*
 * Turns a failure into text by rethrowing it. A standard exception gives its message, a thrown
 * string or C string gives itself, a null pointer gives "no error", and anything else gives
 * "unknown error".
 */
#include "ui/async/error_text.hpp"

namespace quillmark {

std::string errorText(const std::exception& error) { return error.what(); }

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
