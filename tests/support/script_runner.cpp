/*
 * Writes the script and the input into a fresh TempDir, builds a shell command that runs the
 * interpreter on the script with its arguments and the input file as standard input, and reads its
 * output through popen. The folder goes when the call returns or throws.
 */
#include "tests/support/script_runner.hpp"

#include "tests/support/temp_dir.hpp"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace quillmark::testing {

std::string runScript(const std::string& interpreter, std::string_view scriptName, std::string_view script,
                      const std::vector<std::string>& arguments, std::string_view input) {
  TempDir dir;
  std::string scriptPath = dir.path() + "/" + std::string(scriptName);
  std::string inputPath = dir.path() + "/input";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // interpreter starts.
  std::ofstream(scriptPath, std::ios::binary) << script;
  std::ofstream(inputPath, std::ios::binary) << input;
  // Paths and arguments are wrapped in single quotes so spaces in them keep each one a single
  // word.
  std::string command = interpreter + " '" + scriptPath + "'";
  for (const auto& argument : arguments) command += " '" + argument + "'";
  // Input always comes from a file, so an empty input still gives the script an immediate end of
  // file.
  command += " < '" + inputPath + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot start " + interpreter);
  std::string output;
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
  // The output is read to its end before pclose, which waits for the interpreter; any non-zero
  // status throws and the output is lost.
  if (pclose(pipe) != 0) throw std::runtime_error(interpreter + " failed");
  return output;
}

}  // namespace quillmark::testing
