/*
 * Lays down what an earlier run would have left, so end-to-end tests can start the program already
 * set up. The data folder is the embedded package identifier under the session's config home. The
 * chosen game folder, its grant and the recorder settings are written there, and the token is
 * stored by running a separate helper program.
 */
#include "tests/e2e/earlier_run.hpp"

#include "host/host.hpp"
#include "platform/embedded_assets.hpp"
#include "tests/support/child_process.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace quillmark::testing {

std::string dataFolder(const DesktopSession& desktop) {
  return desktop.configHome() + "/" + build_context(embeddedAssets()).package.identifier;
}

std::string seedChosenFolder(const DesktopSession& desktop) {
  // The folder sits inside the session's home, so each session gets its own; create_directories
  // leaves existing folders as they are.
  std::string folder = desktop.home() + "/Games/World of Warcraft/_forever_";
  std::filesystem::create_directories(folder + "/WTF/Account");
  std::filesystem::create_directories(folder + "/Interface/AddOns");
  std::string data = dataFolder(desktop);
  std::filesystem::create_directories(data);
  std::ofstream(data + "/granted-folders.json") << nlohmann::json{{"folders", {folder}}}.dump();
  nlohmann::json client{{"path", folder}, {"folderName", "_forever_"},
                        {"buildVersion", "1.6.0.1"}, {"game", "forever"}};
  // This writes recorder.json with only the client block, replacing any earlier settings.
  std::ofstream(data + "/recorder.json") << nlohmann::json{{"client", client}}.dump();
  return folder;
}

void seedToken(const DesktopSession& desktop, const std::string& token) {
  using namespace std::chrono_literals;
  auto environment = desktop.environment();
  // Leak reports are turned off so that a sanitizer build of the helper does not report at exit.
  environment["ASAN_OPTIONS"] = "detect_leaks=0";
  ChildProcess seed({std::string(QUILLMARK_BIN_DIR) + "/seed_token", token}, environment);
  // Any status other than 0 from the wait throws, with the helper's output and errors in the
  // message.
  if (seed.waitForExit(120s) != 0) {
    throw std::runtime_error("the token was not stored: " + seed.output() + seed.errors());
  }
}

}  // namespace quillmark::testing
