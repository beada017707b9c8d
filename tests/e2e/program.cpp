/*
 * Starts the program under test in a desktop session, finds its web processes through /proc, and
 * runs a development service on the port of the service root built into the program. startProgram
 * and startProgramAt differ only in the executable. Both build the environment in layers: the
 * session's environment, then the leak setting, then the caller's entries.
 */
#include "tests/e2e/program.hpp"

#include "quillmark/build_settings.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillmark::testing {

std::unique_ptr<ChildProcess> startProgram(const DesktopSession& desktop,
                                           const std::vector<std::string>& arguments,
                                           const std::map<std::string, std::string>& environment) {
  return startProgramAt(std::string(QUILLMARK_BIN_DIR) + "/quillmark", desktop, arguments,
                        environment);
}

std::unique_ptr<ChildProcess> startProgramAt(const std::string& executable,
                                             const DesktopSession& desktop,
                                             const std::vector<std::string>& arguments,
                                             const std::map<std::string, std::string>& environment) {
  std::vector<std::string> argv{executable};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto merged = desktop.environment();
  // The program ends through exit() without taking everything down, by
  // design, so a sanitizer build's leak report at exit says nothing.
  merged["ASAN_OPTIONS"] = "detect_leaks=0";
  // The caller's entries go last, so they override both the session's values and ASAN_OPTIONS.
  for (const auto& [name, value] : environment) merged[name] = value;
  return std::make_unique<ChildProcess>(argv, merged);
}

std::vector<pid_t> webProcessesOf(pid_t program) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::string name = entry.path().filename();
    // Only numeric entries in /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (name) state ppid ...": the name, cut to 15 bytes, may hold anything.
    std::string stat;
    std::getline(std::ifstream(entry.path() / "stat"), stat);
    // Using rfind for ')' skips any parentheses inside the name; the state and the parent pid
    // follow it.
    std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;  // gone meanwhile
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    // Compares against WebKitWebProcess as the kernel stores it, one byte short.
    const bool webProcess = stat.substr(open + 1, close - open - 1) == "WebKitWebProces";
    // Zombies (state Z) are skipped, because they have exited but are not yet reaped.
    if (webProcess && parent == program && state != "Z") {
      found.push_back(std::stoi(name));
    }
  }
  return found;
}

std::unique_ptr<devservice::testing::RunningService> serviceOnTheBuildsRoot() {
  std::string root(build::kServiceUrl);
  // The port is whatever follows the last colon; a root ending in :8123 gives 8123.
  int port = std::stoi(root.substr(root.rfind(':') + 1));
  return std::make_unique<devservice::testing::RunningService>(devservice::ServiceOptions{}, port);
}

}  // namespace quillmark::testing
