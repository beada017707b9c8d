// WebDriver: a W3C WebDriver client for tests of the real program's page. It
// runs WebKitWebDriver on a free loopback port, attached (--target) to a
// program the test started with WEBKIT_INSPECTOR_SERVER set to
// inspectorAddress() in its environment; a build with the setting
// QUILLMARK_AUTOMATION then hands the session its window "main"'s view. The
// test keeps the program's process: its exit status, its second start, its
// end. Elements are found by CSS selector and named by the driver's element
// ids. Every call throws std::runtime_error with the driver's error when it
// fails; the driver process ends with the object.
//
//   WebDriver driver;                         // before the program starts
//   env["WEBKIT_INSPECTOR_SERVER"] = driver.inspectorAddress();
//   ... start the program with env ...
//   driver.startSession();                    // waits until it answers
//   driver.click(driver.find("button.primary"));
//   driver.text(driver.find("#step-title"));  // "Find your game"
//   driver.execute("return document.title");
#pragma once

#include "tests/support/child_process.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::testing {

class WebDriver {
 public:
  WebDriver();
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;
  ~WebDriver();

  // "127.0.0.1:<port>": where the program's remote inspector is to listen.
  const std::string& inspectorAddress() const { return inspector_; }

  // Opens the session, trying again until the program answers or `timeout`
  // has passed. A new session replaces the one before (after a restart).
  void startSession(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  void deleteSession();
  bool hasSession() const { return !session_.empty(); }
  // A session ends with the page's web process. Once the page has loaded
  // again, this opens a new session, trying again until `script` returns true
  // in it; false when that has not happened within `timeout`.
  bool resumeOnceTrue(const std::string& script,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60));

  // The first element matching `css`; throws when there is none.
  std::string find(const std::string& css);
  std::optional<std::string> findIfAny(const std::string& css);
  std::vector<std::string> findAll(const std::string& css);
  // The first element matching `css` whose text, trimmed, is `text`.
  std::optional<std::string> findWithText(const std::string& css, const std::string& text);
  void click(const std::string& element);
  void sendKeys(const std::string& element, const std::string& text);
  // The element's rendered text, as innerText gives it.
  std::string text(const std::string& element);
  // The element's property (`disabled`, `className`, ...).
  nlohmann::json property(const std::string& element, const std::string& name);
  // An element as a script's argument.
  static nlohmann::json reference(const std::string& element);
  // The value the script's body returns; `arguments` are the script's.
  nlohmann::json execute(const std::string& script,
                         const nlohmann::json& arguments = nlohmann::json::array());

 private:
  // The answer's `value`; throws with the driver's error.
  nlohmann::json command(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nullptr);
  std::string elementPath(const std::string& element, const std::string& rest) const;

  std::string inspector_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> driver_;
  std::string session_;
};

}  // namespace quillmark::testing
