/*
 * Runs one Node driver with Chromium for the whole test program and talks to it over pipes in
 * newline-delimited JSON: each command is one line, and each answer is one line with ok, value and
 * error. BrowserPage objects share it through sharedDriver() and tag every command with the page
 * number that their open command returned, so calls from all pages go through one ordered channel
 * and each call waits for its own answer.
 */
#include "tests/support/host/browser_page.hpp"

#include "config/interface_settings.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace quillmark::testing {

namespace {

constexpr const char* kNode = "/usr/bin/node";
constexpr const char* kChromium = "/usr/bin/chromium";
// An upper bound for one command on a loaded machine; the commands that wait
// for the page carry their own.
constexpr int kAnswerTimeoutMs = 120000;

// The driver and its browser, shared by the program's pages.
class BrowserDriver {
 public:
  BrowserDriver() {
    std::string driver = std::string(QUILLMARK_SOURCE_DIR) + "/tests/support/host/browser_driver.mjs";
    for (const std::string& needed : {std::string(kNode), std::string(kChromium),
                                      std::string(QUILLMARK_SOURCE_DIR) + "/node_modules/playwright-core"}) {
      if (!std::filesystem::exists(needed)) {
        throw std::runtime_error(needed + " is missing; scripts/install-deps installs it");
      }
    }
    // Close-on-exec, so that no other child of the test holds the driver's input open.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("cannot make pipes");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
      // A process group of its own, so the destructor's kill(-pid_) reaches Chromium too; the
      // parent sets it as well, so neither side races the other.
      setpgid(0, 0);
      // The driver is killed if the test process dies first.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The descriptors made by dup2 stay open across exec, unlike the close-on-exec originals.
      dup2(in[0], 0);
      dup2(out[1], 1);
      execl(kNode, kNode, driver.c_str(), kChromium, static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(pid_, pid_);
    // Closing the child's ends lets the parent see end of file once the driver exits.
    close(in[0]);
    close(out[1]);
    toDriver_ = in[1];
    fromDriver_ = out[0];
  }

  // The end of its input closes the browser and ends the driver; whatever is
  // left of them goes then.
  ~BrowserDriver() {
    close(toDriver_);
    char buffer[4096];
    // Drains output until end of file or a quiet timeout, so the driver can finish shutting the
    // browser before the group is killed.
    pollfd ready{fromDriver_, POLLIN, 0};
    while (poll(&ready, 1, kAnswerTimeoutMs) > 0 && read(fromDriver_, buffer, sizeof buffer) > 0) {
    }
    close(fromDriver_);
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  BrowserDriver(const BrowserDriver&) = delete;
  BrowserDriver& operator=(const BrowserDriver&) = delete;

  nlohmann::json call(const nlohmann::json& command) {
    writeAll(command.dump() + "\n");
    std::size_t end;
    // Reads until a whole answer line is buffered; a poll with no data for kAnswerTimeoutMs, or
    // the end of input, throws.
    while ((end = pending_.find('\n')) == std::string::npos) {
      pollfd ready{fromDriver_, POLLIN, 0};
      if (poll(&ready, 1, kAnswerTimeoutMs) <= 0) throw std::runtime_error("the browser driver does not answer");
      char buffer[65536];
      ssize_t n = read(fromDriver_, buffer, sizeof buffer);
      if (n <= 0) throw std::runtime_error("the browser driver has ended");
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
    // Only the first line is this answer; anything after it stays in pending_ for the next call.
    nlohmann::json answer = nlohmann::json::parse(pending_.substr(0, end));
    pending_.erase(0, end + 1);
    if (!answer.value("ok", false)) {
      // The error names the command's op, e.g. a failed open reads "open: " and the driver's
      // error, or "failed" when the driver gave none.
      throw std::runtime_error(command["op"].get<std::string>() + ": " + answer.value("error", "failed"));
    }
    return answer["value"];
  }

 private:
  void writeAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(toDriver_, text.data() + done, text.size() - done);
      if (n < 0) throw std::runtime_error("the browser driver has gone");
      done += static_cast<std::size_t>(n);
    }
  }

  pid_t pid_ = -1;
  int toDriver_ = -1;
  int fromDriver_ = -1;
  std::string pending_;  // read past the last answer
};

BrowserDriver& sharedDriver() {
  // Constructed when the first page is created and destroyed at program exit.
  static BrowserDriver driver;
  return driver;
}

}  // namespace

BrowserPage::BrowserPage(const std::string& url, const std::string& iconServer, BrowserOptions options)
    : number_(sharedDriver()
                  .call({{"op", "open"},
                         {"url", url},
                         {"bridge", options.bridge},
                         {"iconHost", std::string(interfaceSettings().iconHost)},
                         {"iconServer", iconServer},
                         {"width", options.width},
                         {"height", options.height},
                         {"scale", options.scale}})
                  .get<int>()) {}

BrowserPage::~BrowserPage() {
  try {
    call({{"op", "close"}});
  } catch (const std::exception&) {
    // The browser ends with the program either way.
  }
}

nlohmann::json BrowserPage::call(nlohmann::json command) {
  command["page"] = number_;
  return sharedDriver().call(command);
}

nlohmann::json BrowserPage::evaluate(const std::string& script) {
  return call({{"op", "evaluate"}, {"script", script}});
}

void BrowserPage::waitFor(const std::string& script, int timeoutMs) {
  call({{"op", "waitForFunction"}, {"script", script}, {"timeoutMs", timeoutMs}});
}

void BrowserPage::render(const std::string& html) {
  // Dumping the HTML as JSON gives a quoted, escaped string literal that the script takes as its
  // argument.
  evaluate("window.quillmark.render(" + nlohmann::json(html).dump() + ")");
}

void BrowserPage::click(const std::string& selector) { call({{"op", "click"}, {"selector", selector}}); }
void BrowserPage::focus(const std::string& selector) { call({{"op", "focus"}, {"selector", selector}}); }
void BrowserPage::type(const std::string& text) { call({{"op", "type"}, {"text", text}}); }
void BrowserPage::press(const std::string& key) { call({{"op", "press"}, {"key", key}}); }

std::vector<nlohmann::json> BrowserPage::messages(std::size_t count) {
  return call({{"op", "messages"}, {"count", count}, {"timeoutMs", 30000}}).get<std::vector<nlohmann::json>>();
}

std::vector<std::string> BrowserPage::problems() {
  return call({{"op", "problems"}}).get<std::vector<std::string>>();
}

int BrowserPage::countByRole(const std::string& role, const std::string& name) {
  return call({{"op", "countByRole"}, {"role", role}, {"name", name}}).get<int>();
}

void BrowserPage::screenshot(const std::string& path) { call({{"op", "screenshot"}, {"path", path}}); }

}  // namespace quillmark::testing
