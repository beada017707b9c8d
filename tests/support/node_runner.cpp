/*
 * Passes the script to node as script.js with the given standard input and no arguments.
 */
#include "tests/support/node_runner.hpp"

#include "tests/support/script_runner.hpp"

namespace quillmark::testing {

std::string runNode(std::string_view script, std::string_view input) {
  return runScript("node", "script.js", script, {}, input);
}

}  // namespace quillmark::testing
