#include "tests/e2e/program.hpp"

#include "quillmark/build_settings.hpp"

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
  for (const auto& [name, value] : environment) merged[name] = value;
  return std::make_unique<ChildProcess>(argv, merged);
}

std::unique_ptr<devservice::testing::RunningService> serviceOnTheBuildsRoot() {
  std::string root(build::kServiceUrl);
  int port = std::stoi(root.substr(root.rfind(':') + 1));
  return std::make_unique<devservice::testing::RunningService>(devservice::ServiceOptions{}, port);
}

}  // namespace quillmark::testing
