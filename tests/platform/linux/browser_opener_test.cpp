/*
 * Checks openInBrowser against the browser from testing::standInBrowser(), which records the URL
 * and environment it was started with. The tests check that the URL arrives whole, that the
 * browser keeps the caller's variables but not those setWebEngineOptions adds, and that a scheme
 * nothing opens throws runtime_error naming the URL.
 */
#include "platform/linux/browser_opener.hpp"

#include "platform/linux/child_environment.hpp"
#include "tests/support/host/stand_in_browser.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace quillmark {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Shared by every test here, so each test that waits on it calls reset() first; otherwise an
// earlier test's URL could satisfy the wait.
const testing::StandInBrowser& browser = testing::standInBrowser();

TEST(UrlOpener, HandsTheUrlToTheDefaultBrowser) {
  browser.reset();
  const std::string url = "https://recordings.quillmark.io/api/device/verify?code=AB12-CD34&x=1";
  openInBrowser(url);
  EXPECT_EQ(browser.waitForOpenedUrl(), url);
}

TEST(UrlOpener, TheBrowserGetsTheEnvironmentWithoutTheWebEngineOptions) {
  browser.reset();
  ::setenv("QUILLMARK_PASSED_ON", "yes", 1);
  setWebEngineOptions();
  // setWebEngineOptions must have put JSC_useJIT into this process's own environment for the check
  // at the end to mean anything.
  ASSERT_STREQ(std::getenv("JSC_useJIT"), "0");
  openInBrowser("https://recordings.quillmark.io/");
  ASSERT_TRUE(browser.waitForOpenedUrl());
  EXPECT_THAT(browser.openedEnvironment(), HasSubstr("QUILLMARK_PASSED_ON=yes"));
  EXPECT_THAT(browser.openedEnvironment(), Not(HasSubstr("JSC_useJIT")));
  // The other cases' web views run as before.
  ::unsetenv("JSC_useJIT");
}

// Needs no reset, since it never waits on the browser and only looks at the thrown message.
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
