// Runs a Lua 5.4 script with the reference interpreter (lua5.4) on the given
// files and gives its standard output: the reference for the saved-variables
// subset of Lua.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark::testing {

// The script sees the file paths as arg[1], arg[2], ... Throws when lua5.4
// cannot be started or exits with a failure.
std::string runLua(std::string_view script, const std::vector<std::string>& files);

}  // namespace quillmark::testing
