// The host's answer to every failure at start: the message on standard error
// (which may go nowhere, the program has no console), then immediate abnormal
// termination: no clean-up, nothing saved, no exit status of our choosing.
#pragma once

#include <string_view>

namespace quillmark {

[[noreturn]] void failFast(std::string_view message);

}  // namespace quillmark
