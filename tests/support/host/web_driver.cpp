/*
 * Drives the program's page through a WebKitWebDriver child process over HTTP. The constructor
 * picks two loopback ports, starts the driver aimed at the inspector address and waits for its
 * status. startSession then opens a session; every later call builds a path from the session id
 * and goes through command, which turns answers other than 200 into exceptions. resumeOnceTrue
 * reopens a session after the page's web process has ended the last one.
 */
#include "tests/support/host/web_driver.hpp"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace quillmark::testing {

namespace {

using namespace std::chrono_literals;

// The key every element reference carries in the protocol.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// A port nothing listens on now; the program or the driver takes it a moment later.
int freePort() {
  // Binds port 0 so the kernel picks one, reads the port back and closes the socket again.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("cannot make a socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
               ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  ::close(fd);
  if (!bound) throw std::runtime_error("cannot find a free port");
  return ntohs(address.sin_port);
}

std::string elementOf(const nlohmann::json& reference) {
  // A reference must be an object holding the id under kElementKey; anything else, null included,
  // throws with the JSON shown.
  if (!reference.is_object() || !reference.contains(kElementKey)) {
    throw std::runtime_error("WebDriver: not an element: " + reference.dump());
  }
  return reference[kElementKey].get<std::string>();
}

}  // namespace

WebDriver::WebDriver() {
  const int inspectorPort = freePort();
  inspector_ = "127.0.0.1:" + std::to_string(inspectorPort);
  // Two calls can give the same port once the first socket is closed, so this draws again until
  // the driver's port differs from the inspector's.
  do {
    port_ = freePort();
  } while (port_ == inspectorPort);
  driver_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/WebKitWebDriver", "--port=" + std::to_string(port_), "--target=" + inspector_});
  // The driver answers its status once it listens.
  httplib::Client client("127.0.0.1", port_);
  auto deadline = std::chrono::steady_clock::now() + 30s;
  // A failed request, such as a refused connection while the driver starts, tests false. This
  // polls every 50 ms and throws with driver_->errors() once the driver has exited or 30 s have
  // passed.
  while (!client.Get("/status")) {
    if (!driver_->running() || std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("WebKitWebDriver did not start: " + driver_->errors());
    }
    std::this_thread::sleep_for(50ms);
  }
}

WebDriver::~WebDriver() {
  // Only the session is deleted here, and any error from that is swallowed so the destructor does
  // not throw.
  try {
    if (hasSession()) deleteSession();
  } catch (const std::exception&) {
    // The program may be gone already; the driver ends anyway.
  }
}

nlohmann::json WebDriver::command(const std::string& method, const std::string& path,
                                  const nlohmann::json& body) {
  // A fresh client for each command, so commands share no connection.
  httplib::Client client("127.0.0.1", port_);
  // Commands wait for the page; a slow one is a slow machine, not a hang.
  client.set_read_timeout(120, 0);
  // Only GET and DELETE are told apart; any other method is sent as POST, and a null body goes out
  // as the empty object {}.
  httplib::Result result =
      method == "GET"      ? client.Get(path)
      : method == "DELETE" ? client.Delete(path)
                           : client.Post(path, (body.is_null() ? nlohmann::json::object() : body).dump(),
                                         "application/json");
  if (!result) {
    throw std::runtime_error("WebDriver: no answer to " + method + " " + path + ": " +
                             httplib::to_string(result.error()));
  }
  // Parsed without exceptions: bad JSON comes back discarded and is reported with the status and
  // the raw body.
  nlohmann::json answer = nlohmann::json::parse(result->body, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) {
    throw std::runtime_error("WebDriver: " + method + " " + path + " answered " +
                             std::to_string(result->status) + ": " + result->body);
  }
  nlohmann::json value = answer.value("value", nlohmann::json());
  // An error answer carries an object with error and message, giving for example "no such element:
  // ..."; any other value reports the raw body instead.
  if (result->status != 200) {
    std::string error = value.is_object() ? value.value("error", "") + ": " + value.value("message", "")
                                          : result->body;
    throw std::runtime_error("WebDriver: " + method + " " + path + ": " + error);
  }
  return value;
}

void WebDriver::startSession(std::chrono::milliseconds timeout) {
  // A previous session is deleted first, and a failure to delete it is ignored.
  if (hasSession()) {
    try {
      deleteSession();
    } catch (const std::runtime_error&) {
      // It ended with the page's web process.
    }
  }
  // An empty alwaysMatch requires no capabilities.
  const nlohmann::json capabilities{{"capabilities", {{"alwaysMatch", nlohmann::json::object()}}}};
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Tries every 200 ms; once the deadline has passed, the last error is rethrown.
  for (;;) {
    try {
      session_ = command("POST", "/session", capabilities).at("sessionId").get<std::string>();
      return;
    } catch (const std::runtime_error&) {
      // The program's inspector is not listening yet.
      if (std::chrono::steady_clock::now() > deadline) throw;
      std::this_thread::sleep_for(200ms);
    }
  }
}

bool WebDriver::resumeOnceTrue(const std::string& script, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    try {
      startSession(timeout);
      // Only a JSON true counts; false, null or any other value tries again.
      if (execute(script) == true) return true;
    } catch (const std::runtime_error&) {
      // The page is not back yet, or its process died under the session.
    }
    std::this_thread::sleep_for(200ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

void WebDriver::deleteSession() {
  // session_ is cleared before the request, so hasSession is false even when the DELETE throws.
  // The clear() is needed because a moved-from string's contents are unspecified.
  std::string session = std::move(session_);
  session_.clear();
  command("DELETE", "/session/" + session);
}

std::string WebDriver::elementPath(const std::string& element, const std::string& rest) const {
  return "/session/" + session_ + "/element/" + element + rest;
}

std::optional<std::string> WebDriver::findIfAny(const std::string& css) {
  // Runs the full find-elements command and keeps the first reference, so no match gives an empty
  // answer rather than an error.
  std::vector<std::string> all = findAll(css);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::string WebDriver::find(const std::string& css) {
  std::optional<std::string> element = findIfAny(css);
  if (!element) throw std::runtime_error("WebDriver: no element matches " + css);
  return *element;
}

std::vector<std::string> WebDriver::findAll(const std::string& css) {
  // The answer is an array of element references in document order.
  nlohmann::json found = command("POST", "/session/" + session_ + "/elements",
                                 {{"using", "css selector"}, {"value", css}});
  std::vector<std::string> elements;
  for (const nlohmann::json& reference : found) elements.push_back(elementOf(reference));
  return elements;
}

std::optional<std::string> WebDriver::findWithText(const std::string& css, const std::string& text) {
  // Compares textContent, trimmed, so hidden text counts too, unlike text(). The match comes back
  // as a reference object, and no match comes back as null.
  nlohmann::json found = execute(
      "return [...document.querySelectorAll(arguments[0])]"
      ".find((e) => e.textContent.trim() === arguments[1]) || null;",
      {css, text});
  if (found.is_null()) return std::nullopt;
  return elementOf(found);
}

void WebDriver::click(const std::string& element) { command("POST", elementPath(element, "/click")); }

void WebDriver::sendKeys(const std::string& element, const std::string& text) {
  command("POST", elementPath(element, "/value"), {{"text", text}});
}

std::string WebDriver::text(const std::string& element) {
  return command("GET", elementPath(element, "/text")).get<std::string>();
}

nlohmann::json WebDriver::property(const std::string& element, const std::string& name) {
  return command("GET", elementPath(element, "/property/" + name));
}

// Wraps an id the way the driver returns elements, so a script receives it as a DOM element.
nlohmann::json WebDriver::reference(const std::string& element) { return {{kElementKey, element}}; }

nlohmann::json WebDriver::execute(const std::string& script, const nlohmann::json& arguments) {
  return command("POST", "/session/" + session_ + "/execute/sync",
                 {{"script", script}, {"args", arguments}});
}

}  // namespace quillmark::testing
