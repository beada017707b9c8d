// Runs a JavaScript program under Node with the given standard input and gives
// its standard output: the reference for JavaScript's number and string rules.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::testing {

// Throws when node cannot be started or exits with a failure.
std::string runNode(std::string_view script, std::string_view input);

}  // namespace quillmark::testing
