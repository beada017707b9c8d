/*
 * Tests Screen. It renders a root Component into a tree and paints the HTML through a callback.
 * Dispatched action ids go to the handlers of the latest render. State is kept per component by
 * its place in the tree. Pending render requests are merged into one render on the loop.
 */
#include "ui/screens/screen.hpp"

#include "tests/support/node_query.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/async/error_text.hpp"
#include "ui/async/value_cell.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::VirtualLoop;

// A counter with its own passing state: each press adds the pressed value.
class Counter final : public Component {
 public:
  explicit Counter(std::string label) : label_(std::move(label)) {}
  // The handler captures a reference to the state slot, so a press changes the stored count and
  // the next render shows the sum.
  Node render(RenderContext& context) override {
    int& count = context.state<int>("count", 0);
    // The returned id is the component's key followed by the local name, such as "a:add" for the
    // first counter, as the painted HTML below shows.
    std::string add = context.action("add", [&count](const std::string& value) { count += std::stoi(value); });
    return el("button", {{"aria-label", label_}, {"data-action", add}, {"data-value", "1"}},
              {text(std::to_string(count))});
  }

 private:
  std::string label_;
};

// The root: some counters side by side, and what a test wants to add.
class Root final : public Component {
 public:
  Node render(RenderContext& context) override {
    if (extra) extra(context);
    Node root = el("app-root");
    // The key, not the index, gives each counter its place, so changing the keys moves a counter's
    // state.
    for (std::size_t i = 0; i < counters.size(); ++i) root.append(context.child(keys[i], counters[i]));
    return root;
  }

  std::vector<Counter> counters{Counter("first"), Counter("second")};
  std::vector<std::string> keys{"a", "b"};
  std::function<void(RenderContext&)> extra;
};

class ScreenTest : public ::testing::Test {
 protected:
  std::string countOf(const std::string& label) {
    // Before the first render the tree has no children, so an empty string stands for "no count".
    return screen.tree().children().empty() ? "" : queryOne(screen.tree(), {.name = label}).textContent();
  }
  std::string idOf(const std::string& label) {
    return std::string(*queryOne(screen.tree(), {.name = label}).attribute("data-action"));
  }

  VirtualLoop loop;
  Root root;
  std::vector<std::string> painted;
  Screen screen{root, [this](const std::string& html) { painted.push_back(html); }};
};

TEST_F(ScreenTest, AnActionReachesTheHandlerOfItsOwnComponentAndTheResultIsPainted) {
  screen.render();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted.back(),
            "<app-root><button aria-label=\"first\" data-action=\"a:add\" data-value=\"1\">0</button>"
            "<button aria-label=\"second\" data-action=\"b:add\" data-value=\"1\">0</button></app-root>");

  EXPECT_TRUE(screen.dispatch(idOf("second"), "5"));
  // dispatch only runs the handler and asks for a render; the paint waits for the loop.
  EXPECT_EQ(painted.size(), 1u) << "the render runs from the loop";
  loop.runReady();
  EXPECT_EQ(painted.size(), 2u);
  EXPECT_EQ(countOf("first"), "0");
  EXPECT_EQ(countOf("second"), "5");
}

TEST_F(ScreenTest, StateLivesWhileItsComponentIsRenderedInThePlaceAndStartsAfreshAfter) {
  screen.render();
  screen.dispatch(idOf("first"), "2");
  loop.runReady();
  screen.render();
  EXPECT_EQ(countOf("first"), "2") << "kept across renders";

  // Under key "c" the first counter is in a new place, so it starts from zero. Key "a" went
  // unrendered in between, so its stored 2 is dropped as well.
  root.keys = {"c", "b"};  // the first counter now renders in another place
  screen.render();
  EXPECT_EQ(countOf("first"), "0");
  root.keys = {"a", "b"};
  screen.render();
  EXPECT_EQ(countOf("first"), "0") << "dropped once a render did not ask for it";
}

TEST_F(ScreenTest, AnIdTheLatestRenderDoesNotHoldReachesNoHandler) {
  screen.render();
  std::string first = idOf("first");
  root.counters.erase(root.counters.begin());
  root.keys = {"b"};
  screen.render();
  // The old id left the latest render and the empty id was never registered, so both return false
  // and ask for no render.
  EXPECT_FALSE(screen.dispatch(first, "1"));
  EXPECT_FALSE(screen.dispatch("", ""));
  loop.runReady();
  EXPECT_EQ(painted.size(), 2u) << "nothing to render for";
}

TEST_F(ScreenTest, RequestsUntilTheRenderRunsMakeOneRender) {
  ValueCell<int> cell(0);
  // watch makes each set of the cell request a render. A set plus an explicit request before the
  // loop runs still paint only once.
  screen.watch(cell);
  cell.set(1);
  screen.requestRender();
  loop.runReady();
  EXPECT_EQ(painted.size(), 1u);
  cell.set(2);
  loop.runReady();
  EXPECT_EQ(painted.size(), 2u);
  screen.requestRender();
  screen.render();
  loop.runReady();
  // The direct render clears the pending request, so the loop adds no fourth paint.
  EXPECT_EQ(painted.size(), 3u) << "a render made at once answers the pending request";
}

TEST_F(ScreenTest, ARenderRequestedAfterTheScreenIsGoneDoesNothing) {
  RenderRequest later;
  std::vector<std::string> paints;
  {
    Root other;
    // Keeps a render request beyond the screen's life, to show that calling it afterwards paints
    // nothing.
    other.extra = [&later](RenderContext& context) { later = context.renderRequest(); };
    Screen gone(other, [&paints](const std::string& html) { paints.push_back(html); });
    gone.render();
    gone.requestRender();
  }
  later();
  loop.runReady();
  EXPECT_EQ(paints.size(), 1u);
}

TEST_F(ScreenTest, AFailingHandlerIsReportedAndTheScreenGoesOn) {
  std::vector<std::string> reported;
  // A throwing handler is reported to the unhandled-failure handler, and the render it asked for
  // still paints.
  setUnhandledFailureHandler([&](std::exception_ptr failure) { reported.push_back(errorText(failure)); });
  root.extra = [](RenderContext& context) {
    context.action("fail", [](const std::string&) { throw std::runtime_error("no window"); });
  };
  screen.render();
  EXPECT_TRUE(screen.dispatch("fail", ""));
  loop.runReady();
  EXPECT_EQ(reported, std::vector<std::string>{"no window"});
  EXPECT_EQ(painted.size(), 2u);
}

TEST_F(ScreenTest, AMistakeInARenderKeepsTheLatestTreeHandlersAndState) {
  screen.render();
  screen.dispatch(idOf("first"), "3");
  loop.runReady();
  // Each mistake makes render throw logic_error: a duplicate action name, or one state name used
  // with two types.
  const std::function<void(RenderContext&)> mistakes[] = {
      [](RenderContext& context) {
        context.action("x", {});
        context.action("x", {});
      },
      [](RenderContext& context) {
        context.state<int>("s");
        context.state<std::string>("s");
      },
  };
  for (const auto& mistake : mistakes) {
    root.extra = mistake;
    EXPECT_THROW(screen.render(), std::logic_error);
  }
  root.keys = {"a", "a"};
  root.extra = nullptr;
  try {
    screen.render();
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "the component \"a\" is rendered twice");
  }
  // After three failed renders, the paints, tree, state and handlers are those of the last good
  // render, so the old id still works. The keys are restored before the loop so that the render it
  // asks for succeeds: 3 plus 1 gives 4.
  EXPECT_EQ(painted.size(), 2u);
  EXPECT_EQ(countOf("first"), "3");
  EXPECT_TRUE(screen.dispatch(idOf("first"), "1"));
  root.keys = {"a", "b"};
  loop.runReady();
  EXPECT_EQ(countOf("first"), "4");
}

TEST_F(ScreenTest, TheRootMustBeTheAppRootElement) {
  class Bare final : public Component {
   public:
    Node render(RenderContext&) override { return el("main"); }
  } bare;
  Screen wrong(bare, [](const std::string&) {});
  // A root that is not app-root is refused, and the tree stays an app-root element.
  EXPECT_THROW(wrong.render(), std::logic_error);
  EXPECT_EQ(wrong.tree().tag(), "app-root");
}

}  // namespace
}  // namespace quillmark
