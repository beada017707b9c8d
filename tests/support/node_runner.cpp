#include "tests/support/node_runner.hpp"

#include "tests/support/temp_dir.hpp"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace quillmark::testing {

std::string runNode(std::string_view script, std::string_view input) {
  TempDir dir;
  std::string scriptPath = dir.path() + "/script.js";
  std::string inputPath = dir.path() + "/input";
  std::ofstream(scriptPath, std::ios::binary) << script;
  std::ofstream(inputPath, std::ios::binary) << input;
  std::string command = "node '" + scriptPath + "' < '" + inputPath + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot start node");
  std::string output;
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
  if (pclose(pipe) != 0) throw std::runtime_error("node failed");
  return output;
}

}  // namespace quillmark::testing
