// BrowserPage: one page in Debian's headless Chromium, driven through
// playwright-core by browser_driver.mjs under Node, for tests of the page
// runtime in a real browser. With a bridge, the page sees a stand-in of the
// host's message handler and the test reads what the page posted; the test
// plays the host by calling the page's render. Requests for the build's icon
// host are answered by `iconServer` instead, so no test reaches the public
// one. Every call waits for the browser's answer and throws
// std::runtime_error with the driver's error when it fails. The pages of a
// test program share one browser, started with the first page and ended with
// the program; each page has a browser context of its own and ends with the
// object.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quillmark::testing {

struct BrowserOptions {
  bool bridge = true;
  int width = 420;  // the window "main"
  int height = 680;
  double scale = 1;
};

class BrowserPage {
 public:
  // Opens `url`; pictures of the icon host come from `iconServer` (an origin).
  BrowserPage(const std::string& url, const std::string& iconServer, BrowserOptions options = {});
  BrowserPage(const BrowserPage&) = delete;
  BrowserPage& operator=(const BrowserPage&) = delete;
  ~BrowserPage();

  // The value of a JavaScript expression (a promise is awaited).
  nlohmann::json evaluate(const std::string& script);
  // Waits until the expression is truthy (at most `timeoutMs`).
  void waitFor(const std::string& script, int timeoutMs = 30000);
  // The host's render call with `html`.
  void render(const std::string& html);
  void click(const std::string& selector);
  void focus(const std::string& selector);
  void type(const std::string& text);
  void press(const std::string& key);
  // Everything the page posted, once there are at least `count` messages (at
  // most 30 s).
  std::vector<nlohmann::json> messages(std::size_t count);
  // Console errors and warnings and uncaught errors so far, but for files
  // that failed to load.
  std::vector<std::string> problems();
  void screenshot(const std::string& path);
  // How many elements the browser's accessibility tree has with this role and
  // exactly this accessible name (any name when it is empty).
  int countByRole(const std::string& role, const std::string& name);

 private:
  nlohmann::json call(nlohmann::json command);

  int number_ = 0;  // the page's number in the shared browser
};

}  // namespace quillmark::testing
