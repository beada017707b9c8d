#include "tests/support/lua_runner.hpp"

#include "tests/support/temp_dir.hpp"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace quillmark::testing {

std::string runLua(std::string_view script, const std::vector<std::string>& files) {
  TempDir dir;
  std::string scriptPath = dir.path() + "/script.lua";
  std::ofstream(scriptPath, std::ios::binary) << script;
  std::string command = "lua5.4 '" + scriptPath + "'";
  for (const auto& file : files) command += " '" + file + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot start lua5.4");
  std::string output;
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
  if (pclose(pipe) != 0) throw std::runtime_error("lua5.4 failed");
  return output;
}

}  // namespace quillmark::testing
