/*
 * Passes the script to lua5.4 as script.lua, with the files as its arguments and empty standard
 * input.
 */
#include "tests/support/lua_runner.hpp"

#include "tests/support/script_runner.hpp"

namespace quillmark::testing {

std::string runLua(std::string_view script, const std::vector<std::string>& files) {
  return runScript("lua5.4", "script.lua", script, files, "");
}

}  // namespace quillmark::testing
