#include "tests/support/host/stand_in_browser.hpp"

#include "platform/file_service.hpp"
#include "tests/support/temp_dir.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quillmark::testing {

StandInBrowser::StandInBrowser() {
  // Static, so every StandInBrowser in the process shares one folder, which lasts until the
  // program exits.
  static TempDir home;
  home_ = home.path();
  opened_ = home_ + "/opened-url";
  ::setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
  installStandInBrowser(home_ + "/data", home_ + "/config", opened_);
}

std::optional<std::string> StandInBrowser::waitForOpenedUrl() const {
  // 1000 checks 10 ms apart give the 10 second limit.
  for (int i = 0; i < 1000; ++i) {
    if (files::exists(opened_)) return files::readFile(opened_);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

std::string StandInBrowser::openedEnvironment() const {
  return files::readFile(opened_ + ".environment");
}

// With the file gone, waitForOpenedUrl waits for the next write instead of returning the old URL.
void StandInBrowser::reset() const { ::unlink(opened_.c_str()); }

void installStandInBrowser(const std::string& dataHome, const std::string& configHome,
                           const std::string& openedFile) {
  // The entry must lie in applications under the data folder. In its Exec line %u hands the URL to
  // the shell as $1, and %% becomes a single %, so printf gets %s.
  files::mkdir(dataHome + "/applications");
  files::mkdir(configHome);
  // Written to a side file and moved, so the test never reads half a URL; its
  // environment is written before.
  files::writeFile(dataHome + "/applications/stand-in-browser.desktop",
                   "[Desktop Entry]\nType=Application\nName=Stand-in browser\n"
                   "Exec=sh -c 'env > " + openedFile + ".environment && printf %%s \"$1\" > " +
                       openedFile + ".part && mv " + openedFile + ".part " + openedFile +
                       "' sh %u\n"
                   "MimeType=x-scheme-handler/https;x-scheme-handler/http;\n");
  // mimeapps.list in the configuration folder names the entry as handler of both URL schemes.
  files::writeFile(configHome + "/mimeapps.list",
                   "[Default Applications]\n"
                   "x-scheme-handler/https=stand-in-browser.desktop\n"
                   "x-scheme-handler/http=stand-in-browser.desktop\n");
}

const StandInBrowser& standInBrowser() {
  static StandInBrowser instance;
  return instance;
}

}  // namespace quillmark::testing
