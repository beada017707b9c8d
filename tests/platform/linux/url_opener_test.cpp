#include "platform/linux/url_opener.hpp"

#include "platform/file_service.hpp"
#include "tests/support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quillmark {
namespace {

using ::testing::HasSubstr;

// A stand-in desktop for this test program: its own data and configuration
// folders, set before GLib first reads them, with a "browser" that writes the
// URL it was given into a file.
struct StandInDesktop {
  testing::TempDir home;
  std::string opened = home.path() + "/opened-url";
  StandInDesktop() {
    ::setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
    files::mkdir(home.path() + "/data/applications");
    files::mkdir(home.path() + "/config");
    files::writeFile(home.path() + "/data/applications/stand-in-browser.desktop",
                     "[Desktop Entry]\nType=Application\nName=Stand-in browser\n"
                     "Exec=sh -c 'printf %%s \"$1\" > " + opened + ".part && mv " + opened +
                         ".part " + opened + "' sh %u\n"
                     "MimeType=x-scheme-handler/https;\n");
    files::writeFile(home.path() + "/config/mimeapps.list",
                     "[Default Applications]\nx-scheme-handler/https=stand-in-browser.desktop\n");
  }
};
StandInDesktop& desktop() {
  static StandInDesktop instance;
  return instance;
}
// Made before any test runs, so GLib sees the stand-in folders first.
const StandInDesktop& kDesktop = desktop();

TEST(UrlOpener, HandsTheUrlToTheDefaultBrowser) {
  const std::string url = "https://recordings.quillmark.io/api/device/verify?code=AB12-CD34&x=1";
  openInBrowser(url);
  for (int i = 0; i < 1000 && !files::exists(kDesktop.opened); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(files::exists(kDesktop.opened));
  EXPECT_EQ(files::readFile(kDesktop.opened), url);
}

TEST(UrlOpener, ASchemeNothingOpensIsAnError) {
  try {
    openInBrowser("quillmark-nothing:open");
    FAIL() << "opened a URL nothing can open";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("cannot open quillmark-nothing:open: "));
  }
}

}  // namespace
}  // namespace quillmark
