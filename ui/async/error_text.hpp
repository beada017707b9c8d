// A failure as text: an error's message, or a plain description of anything else
// that was thrown. Every message that wraps a cause uses it, the loop's report of
// an unhandled failure first.
#pragma once

#include <exception>
#include <string>

namespace quillmark {

std::string errorText(const std::exception_ptr& failure);
std::string errorText(const std::exception& error);

}  // namespace quillmark
