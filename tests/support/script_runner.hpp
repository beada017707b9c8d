// Runs a script under a reference interpreter (node, lua5.4, ...) and gives its
// standard output. The script is written to a file of its own in a fresh
// folder, which goes when the run ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark::testing {

// Runs `interpreter scriptName arguments...` with `input` as standard input;
// `scriptName` is the script file's name (its ending may matter to the
// interpreter). Throws when the interpreter cannot be started or exits with a
// failure.
std::string runScript(const std::string& interpreter, std::string_view scriptName, std::string_view script,
                      const std::vector<std::string>& arguments, std::string_view input);

}  // namespace quillmark::testing
