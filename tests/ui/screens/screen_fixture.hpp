// The screens' tests share this: the root service on an example screen (its
// values as the test sets them, no core) on virtual time, a Screen over a
// root component, and the presses a user makes on the rendered page.
#pragma once

#include "tests/support/node_query.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/core/recorder_service.hpp"
#include "ui/examples/example_service.hpp"
#include "ui/screens/screen.hpp"
#include "ui/screens/service_watch.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace quillmark::testing {

inline RecorderSettings exampleSettings() {
  return {"https://quillmark.example/", "https://discord.example/invite", true};
}

inline AccountUser userNamed(std::string name) { return {"7", std::move(name), "discord", true}; }

inline FolderRecord foreverFolder() {
  return {"C:\\Games\\World of Warcraft\\_forever_", "_forever_", "1.63.0.123", Game::Forever};
}
inline FolderRecord classicFolder() {
  return {"C:\\Games\\World of Warcraft\\_classic_era_", "_classic_era_", "1.15.7", Game::Classic};
}

inline AddonStatus addonState(std::string state, std::optional<std::string> installed = "1.4.0") {
  AddonStatus status;
  status.state = std::move(state);
  status.installed = std::move(installed);
  return status;
}

// An active account with a Forever folder whose addon is current.
inline RecorderExample activeExample() {
  RecorderExample example;
  example.name = "test";
  example.account = AccountState::active(userNamed("Nim"));
  example.folder = foreverFolder();
  example.addon = addonState("up-to-date");
  example.version = "2.3.0";
  return example;
}

// Renders `make(service)`'s component as the root, with a render after
// every change of the service's values.
class ScreenFixture {
 public:
  using Make = std::function<std::unique_ptr<Component>(RecorderService&)>;

  explicit ScreenFixture(Make make) : make_(std::move(make)) {}
  // The example screens' timed changes end before the service goes.
  ~ScreenFixture() { loop.runUntilIdle(); }

  // A fresh service on `example` (none: outside the host without one),
  // started unless the component starts it itself.
  void show(std::optional<RecorderExample> example, RecorderSettings settings = exampleSettings(),
            bool startsItself = false) {
    screen_.reset();
    root_.reset();
    if (example) {
      owned_ = std::make_unique<ExampleService>(std::move(settings), std::move(*example));
    } else {
      owned_ = std::make_unique<RecorderService>(std::move(settings), std::nullopt);
    }
    if (!startsItself) runTask(loop, owned_->init());
    showService(*owned_);
  }

  // Renders over a service the test made (and keeps), which the component
  // starts itself.
  void showService(RecorderService& service) {
    screen_.reset();
    root_.reset();
    service_ = &service;
    root_ = std::make_unique<Root>(*service_, make_(*service_));
    screen_ = std::make_unique<Screen>(*root_, [](const std::string&) {});
    screen_->render();
    loop.runReady();
  }

  // Lets go of the page before a service the test made goes.
  void clear() {
    screen_.reset();
    root_.reset();
    loop.runReady();
  }

  RecorderService& service() { return *service_; }
  const Node& tree() { return screen_->tree(); }
  const Node& one(const NodeQuery& query) { return queryOne(tree(), query); }
  std::size_t count(const NodeQuery& query) { return queryAll(tree(), query).size(); }

  // A click (or Enter or Space) on the element, then what the loop has ready.
  void press(const NodeQuery& query) {
    const Node& target = one(query);
    std::optional<std::string_view> action = target.attribute("data-action");
    ASSERT_TRUE(action) << "not actionable";
    std::string value(target.attribute("data-value").value_or(""));
    ASSERT_TRUE(screen_->dispatch(std::string(*action), value));
    loop.runReady();
  }
  bool dispatch(const std::string& action, const std::string& value) {
    bool known = screen_->dispatch(action, value);
    loop.runReady();
    return known;
  }
  void pressButton(const std::string& name) { press({.role = "button", .name = name}); }
  void flip(const std::string& toggle) { press({.role = "switch", .name = toggle}); }

  VirtualLoop loop;

 private:
  class Root final : public Component {
   public:
    Root(RecorderService& service, std::unique_ptr<Component> content)
        : service_(service), content_(std::move(content)) {}
    Node render(RenderContext& context) override {
      if (watch_.empty()) watch_ = watchService(service_, context.renderRequest());
      return el("app-root", {}, {context.child("content", *content_)});
    }

   private:
    RecorderService& service_;
    std::unique_ptr<Component> content_;
    std::vector<Subscription> watch_;
  };

  Make make_;
  std::unique_ptr<RecorderService> owned_;
  RecorderService* service_ = nullptr;
  std::unique_ptr<Root> root_;
  std::unique_ptr<Screen> screen_;
};

}  // namespace quillmark::testing
