#include "platform/linux/browser_opener.hpp"

#include "tests/support/host/stand_in_browser.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using ::testing::HasSubstr;

const testing::StandInBrowser& browser = testing::standInBrowser();

TEST(UrlOpener, HandsTheUrlToTheDefaultBrowser) {
  browser.reset();
  const std::string url = "https://recordings.quillmark.io/api/device/verify?code=AB12-CD34&x=1";
  openInBrowser(url);
  EXPECT_EQ(browser.waitForOpenedUrl(), url);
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
