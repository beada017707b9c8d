// An example screen in headless Chromium: the program's root screen over the
// root service on one example (no host, no core), or over a service the test
// made, rendered into the embedded page. The test plays the host: what the
// page posts goes to the screen, the screen paints again, and the example's
// simulated actions run on virtual time, which moves only when the test says
// so.
#pragma once

#include "tests/support/host/browser_page.hpp"
#include "tests/support/host/page_server.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/core/recorder_service.hpp"
#include "ui/examples/example_screens.hpp"
#include "ui/screens/app_root.hpp"
#include "ui/screens/page_message.hpp"
#include "ui/screens/screen.hpp"
#include "ui/screens/title_bar.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace quillmark::testing {

inline RecorderSettings examplePageSettings() {
  return {"https://quillmark.example/", "https://discord.example/invite", true};
}

// The example screen `key` as the page shows it when loaded at the virtual
// loop's start, for a test to tweak before it opens the page.
inline RecorderExample example(std::string_view key) {
  return exampleScreen(key, VirtualLoop::kStartWallClockMs, examplePageSettings().serviceUrl);
}

class ExamplePage {
 public:
  // The page, empty until a screen is shown.
  explicit ExamplePage(BrowserOptions options = {}) {
    std::string origin = server_.url();
    origin.pop_back();
    page_ = std::make_unique<BrowserPage>(server_.url("index.html"), origin, options);
    seen_ = page_->messages(1).size();  // the runtime's "ready"
  }
  explicit ExamplePage(std::string_view key, BrowserOptions options = {}) : ExamplePage(options) {
    show(example(key));
  }
  ExamplePage(const ExamplePage&) = delete;
  ExamplePage& operator=(const ExamplePage&) = delete;
  ~ExamplePage() { clear(); }

  // Another example on the same page, as a reload would show it (without one).
  void show(RecorderExample shown) {
    clear();
    owned_ = std::make_unique<ExampleService>(examplePageSettings(), std::move(shown));
    mount(*owned_);
  }
  // The root over a service the test made and keeps, which the root starts.
  void showService(RecorderService& service) {
    clear();
    mount(service);
  }
  // Lets go of the service; a service the test made goes only after this.
  void clear() {
    // What the pictures of this screen have to say is for this screen.
    if (screen_) settlePictures();
    // The example's simulated changes end first; a core's timers are the test's.
    if (owned_) {
      loop.runUntilIdle();
    } else {
      loop.runReady();
    }
    screen_.reset();
    root_.reset();
    owned_.reset();
  }

  BrowserPage& page() { return *page_; }
  PageServer& server() { return server_; }

  // Hands every message the page has posted to the screen, until the page has
  // nothing more to say: a marker posted behind them shows that all have come.
  void settle() {
    page_->evaluate("window.webkit.messageHandlers.quillmark.postMessage(JSON.stringify({event: 'settled'}))");
    for (;;) {
      std::vector<nlohmann::json> all = page_->messages(seen_ + 1);
      bool marker = false;
      for (; seen_ < all.size() && !marker; ++seen_) {
        const nlohmann::json& message = all[seen_];
        if (message.value("event", "") == "settled") {
          marker = true;
          continue;
        }
        std::optional<PageMessage> parsed = parsePageMessage(message.dump());
        ASSERT_TRUE(parsed && parsed->kind == PageMessage::Kind::Action) << message;
        actions.push_back(parsed->action);
        EXPECT_TRUE(screen_->dispatch(parsed->action, parsed->value)) << message;
      }
      loop.runReady();
      if (marker) return;
    }
  }

  // A mouse click or a key, as a user makes them, then what follows from it.
  void click(const std::string& selector) {
    page_->click(selector);
    settle();
  }
  void press(const std::string& key) {
    page_->press(key);
    settle();
  }
  // Virtual time passes; the page shows what it brought.
  void advance(std::int64_t ms) {
    loop.advance(ms);
    settle();
  }

  // The focused element's role and accessible name, as "button Next".
  std::string focused() {
    return page_->evaluate(R"((() => {
      const e = document.activeElement;
      if (!e || e === document.body) return 'nothing';
      const role = e.getAttribute('role') ?? {A: 'link', BUTTON: 'button', SELECT: 'combobox'}[e.tagName] ?? e.tagName;
      const name = e.getAttribute('aria-label') ?? e.textContent.replace(/\s+/g, ' ').trim();
      return role + ' ' + name;
    })())").get<std::string>();
  }
  // Every stop of the Tab key from the top of the page, in order.
  std::vector<std::string> tabStops() {
    // Tab goes on from where the focus was last, so it starts from a mark at
    // the top that Tab itself never reaches.
    page_->evaluate("(() => { const top = document.createElement('span'); top.id = 'tab-start'; "
                    "top.tabIndex = -1; document.body.prepend(top); top.focus(); })()");
    std::vector<std::string> stops;
    for (;;) {
      page_->press("Tab");
      std::string now = focused();
      if (now == "nothing" || (!stops.empty() && now == stops.front()) || stops.size() > 60) break;
      stops.push_back(now);
    }
    page_->evaluate("document.getElementById('tab-start').remove()");
    return stops;
  }
  bool holds(const std::string& script) { return page_->evaluate(script).get<bool>(); }
  // The element's text as written (innerText would show the theme's capitals).
  std::string text(const std::string& selector) {
    return page_->evaluate("document.querySelector(" + nlohmann::json(selector).dump() +
                           ")?.textContent.trim() ?? 'none'")
        .get<std::string>();
  }

  // A picture of the page, once its pictures and fonts have settled, in
  // build/artifacts/screens/<name>.png.
  void screenshot(const std::string& name) {
    settlePictures();
    page_->evaluate("document.fonts.ready.then(() => true)");
    std::filesystem::path folder =
        std::filesystem::path(QUILLMARK_BIN_DIR).parent_path() / "artifacts" / "screens";
    std::filesystem::create_directories(folder);
    page_->screenshot((folder / (name + ".png")).string());
  }

  VirtualLoop loop;
  std::vector<std::string> actions;  // every action the page sent, in order
  std::vector<std::string> reloads;  // example screens the picker asked for

 private:
  // Until every picture has loaded: one that fails tells the screen, which
  // draws the next one in its place.
  void settlePictures() {
    while (!holds("[...document.querySelectorAll('img')].every((p) => p.complete && p.naturalWidth > 0)")) {
      settle();
    }
  }

  void mount(RecorderService& service) {
    root_ = std::make_unique<AppRoot>(service, titleBar_, exampleKeys(),
                                      [this](const std::string& key) { reloads.push_back(key); });
    screen_ = std::make_unique<Screen>(*root_, [this](const std::string& html) { page_->render(html); });
    loop.runReady();  // the service's start
    screen_->render();
    settle();
  }

  PageServer server_;
  std::unique_ptr<RecorderService> owned_;  // an example's
  NoWindowControls controls_;
  TitleBarActions titleBar_{controls_};
  std::unique_ptr<BrowserPage> page_;
  std::unique_ptr<AppRoot> root_;
  std::unique_ptr<Screen> screen_;
  std::size_t seen_ = 0;
};

// How many elements of the accessibility tree have a role and a name (any
// name when it is empty).
struct RoleCount {
  const char* role;
  const char* name;
  int count;
};

inline void expectRoles(ExamplePage& page, std::initializer_list<RoleCount> expected) {
  for (const RoleCount& c : expected) {
    EXPECT_EQ(page.page().countByRole(c.role, c.name), c.count) << c.role << " " << c.name;
  }
}

}  // namespace quillmark::testing
