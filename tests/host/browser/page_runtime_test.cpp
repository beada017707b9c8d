// The page runtime (ui/assets/main.js) in headless Chromium, on the embedded
// page served from loopback, with the program's own components rendering into
// it and the page's messages going back to them.
#include "tests/support/host/browser_page.hpp"
#include "tests/support/host/page_server.hpp"
#include "tests/support/node_query.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/savedvars/character_classes.hpp"
#include "ui/screens/kit.hpp"
#include "ui/screens/owner_line.hpp"
#include "ui/screens/page_message.hpp"
#include "ui/screens/screen.hpp"
#include "ui/screens/title_bar.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using nlohmann::json;
using testing::BrowserOptions;
using testing::BrowserPage;
using testing::PageServer;
using testing::VirtualLoop;

// Stands in for the window, recording each call by name in the order the title bar makes them;
// both coroutines finish at once.
class RecordingControls final : public WindowControls {
 public:
  Task<void> minimize() override {
    calls.push_back("minimize");
    co_return;
  }
  Task<void> close() override {
    calls.push_back("close");
    co_return;
  }
  std::vector<std::string> calls;
};

// The title bar above whatever a test puts below it.
class TestRoot final : public Component {
 public:
  explicit TestRoot(TitleBarActions& actions) : bar_(actions) {}
  // The title bar is always the first child, under the key "title-bar"; a test's body, when set,
  // follows it.
  Node render(RenderContext& context) override {
    Node root = el("app-root", {}, {context.child("title-bar", bar_)});
    // The check matters: calling an empty std::function throws std::bad_function_call.
    if (body) root.append(body(context));
    return root;
  }
  // Tests set this before rendering, with lambdas that capture their locals by reference, so
  // changing a local and rendering again yields a changed tree.
  std::function<Node(RenderContext&)> body;

 private:
  TitleBar bar_;
};

// A list that scrolls, 120 pixels high, of keyed items.
Node scrollingList(const std::vector<std::string>& items) {
  // Every node carries a data-key, so the runtime can match items across renders by key rather
  // than by position; 40 items in 120 pixels make the list scroll.
  Node list = el("ul", {{"data-key", "list"}, {"style", "height: 120px; overflow: auto; margin: 0"}});
  for (const std::string& item : items) list.append(el("li", {{"data-key", item}}, {text(item)}));
  return list;
}

// Keys run item-0 to item-39, so item-40 is always a key not yet seen.
std::vector<std::string> fortyItems() {
  std::vector<std::string> items;
  for (int i = 0; i < 40; ++i) items.push_back("item-" + std::to_string(i));
  return items;
}

class PageRuntimeTest : public ::testing::Test {
 protected:
  // The page is made here, not in the constructor, so a test can hold the server's bridge first;
  // false opens it as a plain browser would, without the host.
  void open(bool bridge = true) {
    std::string origin = server.url();
    origin.pop_back();
    page = std::make_unique<BrowserPage>(server.url("index.html"), origin, BrowserOptions{.bridge = bridge});
  }
  // The page's messages after the ones seen so far, once there are `count`.
  std::vector<json> next(std::size_t count) {
    // Only the messages past those already seen come back, and seen moves past every one returned;
    // with a count of 1 just after open, that is the runtime's "ready".
    std::vector<json> all = page->messages(seen + count);
    std::vector<json> fresh(all.begin() + static_cast<long>(seen), all.end());
    seen = all.size();
    return fresh;
  }
  // Plays the host for the page's actions: each goes to the screen, which
  // paints again.
  void deliver(const std::vector<json>& messages) {
    for (const json& message : messages) {
      std::optional<PageMessage> parsed = parsePageMessage(message.dump());
      // A failed ASSERT here returns only from deliver, not from the test, so the remaining
      // messages are left undelivered.
      ASSERT_TRUE(parsed && parsed->kind == PageMessage::Kind::Action) << message;
      EXPECT_TRUE(screen.dispatch(parsed->action, parsed->value)) << message;
    }
    // Runs what the dispatches queued only once all of them are in, before the test looks at the
    // page.
    loop.runReady();
  }
  bool check(const std::string& script) { return page->evaluate(script).get<bool>(); }

  VirtualLoop loop;
  // The only picture this server has is the hunter's class icon at size 36; the fallback test
  // relies on that.
  PageServer server{{{"36/classicon_hunter.jpg", testing::testPicture()}}};
  std::unique_ptr<BrowserPage> page;
  std::size_t seen = 0;
  RecordingControls controls;
  TitleBarActions actions{controls};
  TestRoot root{actions};
  // Members are built in declaration order, so controls, actions and root exist before the screen
  // that refers to them; page stays null until open, which must come before any render.
  Screen screen{root, [this](const std::string& html) { page->render(html); }};
};

TEST_F(PageRuntimeTest, WithoutTheProgramThePageShowsTheTitleBarAndWhyNothingElseIsThere) {
  // Until its server has said it is no example-screen server, the page starts.
  server.holdBridge();
  // While the bridge answer is held, the page is still starting, so its status shows before the
  // alert replaces it.
  open(false);
  EXPECT_EQ(page->evaluate("document.querySelector('[role=status]').innerText"), "Starting…");
  EXPECT_TRUE(check("document.querySelector('[role=alert]') === null"));
  server.releaseBridge();
  page->waitFor("document.querySelector('[role=alert]') !== null");
  EXPECT_EQ(page->evaluate("document.querySelector('[role=alert]').innerText"),
            "Quillmark could not start\n\nThis page is the Quillmark window; open it through the Quillmark app.");
  EXPECT_TRUE(check("document.querySelector('[role=status]') === null"));
  // The program's own title bar, to the last attribute.
  Screen program(root, [](const std::string&) {});
  program.render();
  std::string bar = toHtml(queryOne(program.tree(), {.tag = "app-title-bar"}));
  EXPECT_TRUE(check("(() => { const t = document.createElement('template'); t.innerHTML = " + json(bar).dump() +
                    "; return t.content.firstElementChild.isEqualNode(document.querySelector('app-title-bar')); })()"));
  // With no program behind it, a title-bar click must not send the page anywhere.
  page->click("button[aria-label='Close to the tray']");
  EXPECT_EQ(page->evaluate("location.pathname"), "/index.html");
  EXPECT_EQ(page->problems(), std::vector<std::string>{});
}

// Its server is no example-screen server: asked for that bridge, it answers
// that it has none, and the page says why nothing else is there, with nothing
// logged.
TEST_F(PageRuntimeTest, WithoutTheProgramAServerWithoutTheHttpBridgeLeavesThePageOnItsMessage) {
  open(false);
  // Waits for the bridge request to be answered 404 in the page's resource timing and for the
  // alert to appear; the problems check below then shows that the 404 logged nothing.
  page->waitFor("performance.getEntriesByType('resource').some((entry) =>"
                " entry.name.endsWith('/ipc/screens') && entry.responseStatus === 404) &&"
                " document.querySelector('[role=alert]') !== null");
  EXPECT_EQ(page->evaluate("document.querySelector('[role=alert] p:last-child').textContent"),
            "This page is the Quillmark window; open it through the Quillmark app.");
  page->click("button[aria-label='Minimise']");
  EXPECT_EQ(page->evaluate("location.href"), server.url("index.html"));
  EXPECT_EQ(page->problems(), std::vector<std::string>{});
}

TEST_F(PageRuntimeTest, ActionsAndPageEventsArePostedOverTheBridge) {
  open();
  EXPECT_EQ(next(1), (std::vector<json>{json{{"event", "ready"}}}));
  std::vector<std::string> opened;
  root.body = [&](RenderContext& context) {
    // context.action registers the handler and returns the name to put in data-action; the page
    // posts that name with data-value, or with the chosen option's value for the select.
    std::string open = context.action("open", [&](const std::string& value) { opened.push_back(value); });
    return el("p", {},
              {el("a", {{"href", "https://example.invalid/help"}, {"data-action", open}, {"data-value", "help"}},
                  {text("Help")}),
               el("span", {{"aria-disabled", "true"}, {"data-action", open}, {"data-value", "never"}}, {text("Off")}),
               el("select", {{"data-action", open}},
                  {el("option", {{"value", "first"}}, {text("First")}),
                   el("option", {{"value", "second"}}, {text("Second")})})});
  };
  screen.render();

  page->click("button[aria-label='Minimise']");
  page->click("a");
  // The disabled element and the opened select post nothing, so exactly three actions come next;
  // any extra message would be part of what next(3) returns and fail the comparison.
  page->click("[aria-disabled]");
  page->click("select");  // opening the list chooses nothing
  page->evaluate("const list = document.querySelector('select'); list.value = 'second';"
                 "list.dispatchEvent(new Event('change', {bubbles: true}))");
  EXPECT_EQ(next(3), (std::vector<json>{{{"action", "title-bar:minimize"}, {"value", ""}},
                                        {{"action", "open"}, {"value", "help"}},
                                        {{"action", "open"}, {"value", "second"}}}));
  EXPECT_EQ(page->evaluate("location.pathname"), "/index.html") << "a link with an action is not followed";

  // Window and document events go out as events rather than actions: "online" as online and
  // visibilitychange as "visible".
  page->evaluate("window.dispatchEvent(new Event('online'))");
  page->evaluate("document.dispatchEvent(new Event('visibilitychange'))");
  EXPECT_EQ(next(2), (std::vector<json>{{{"event", "online"}}, {{"event", "visible"}}}))
      << "and nothing from the disabled element";
  EXPECT_EQ(page->problems(), std::vector<std::string>{});
}

TEST_F(PageRuntimeTest, ARenderMorphsThePageInPlaceSoFocusCaretAndScrollSurvive) {
  open();
  next(1);
  std::string status = "Checking";
  std::string name = "";
  std::vector<std::string> items = fortyItems();
  root.body = [&](RenderContext&) {
    Node list = scrollingList(items);
    Node body = el("main", {}, {el("p", {{"role", "status"}}, {text(status)})});
    if (status == "Done") body.append(el("p", {{"class", "note"}}, {text("A note above the field")}));
    body.append(el("input", {{"type", "text"}, {"data-key", "name"}, {"value", name}, {"aria-label", "Name"}}));
    body.append(std::move(list));
    return body;
  };
  screen.render();
  page->focus("input");
  page->type("Brannoc");
  // "Brannoc" has 7 letters, so two presses put the caret at 5.
  page->press("ArrowLeft");
  page->press("ArrowLeft");
  // An expando property such as kept stays only on the same DOM node, so finding it after the next
  // render shows that node was morphed, not replaced.
  page->evaluate(R"((() => {
    const list = document.querySelector('ul');
    list.scrollTop = 200;
    for (const element of [document.querySelector('input'), list, document.querySelector('[data-key=item-30]')])
      element.kept = true;
  })())");

  status = "Done";
  // After the erase, index 5 still holds item-5, which becomes item-40, a new key; item-30 keeps
  // its node while moving to the end.
  items.erase(items.begin() + 30);
  items.push_back("item-30");  // moved to the end
  items[5] = "item-40";        // a new one in place of another
  screen.render();
  EXPECT_TRUE(check("document.activeElement.kept === true"));
  EXPECT_EQ(page->evaluate("[document.activeElement.value, document.activeElement.selectionStart]"),
            json::array({"Brannoc", 5}));
  // The scroll position holds even though a note is now inserted above the field.
  EXPECT_EQ(page->evaluate("document.querySelector('ul').scrollTop"), 200);
  EXPECT_TRUE(check("document.querySelector('ul').kept && document.querySelector('[data-key=item-30]').kept"));
  // What the page shows is exactly what was rendered.
  std::string html = toHtml(screen.tree());
  EXPECT_TRUE(check("(() => { const t = document.createElement('template'); t.innerHTML = " + json(html).dump() +
                    "; return t.content.firstElementChild.isEqualNode(document.querySelector('app-root')); })()"));

  // A value the program renders anew replaces what was typed.
  name = "Wren";
  // The new value differs from the one rendered before, so the runtime writes it into the field
  // over what was typed.
  screen.render();
  EXPECT_EQ(page->evaluate("document.activeElement.value"), "Wren");
  EXPECT_EQ(page->problems(), std::vector<std::string>{});
}

TEST_F(PageRuntimeTest, WhileTheWindowIsHiddenNothingIsLaidOutAndWhereTheUserWasComesBack) {
  open();
  next(1);
  std::string status = "Checking";
  bool field = true;
  std::vector<std::string> items = fortyItems();
  root.body = [&](RenderContext&) {
    Node list = scrollingList(items);
    Node body = el("main", {}, {el("h2", {{"tabindex", "-1"}, {"data-focus-fallback", ""}}, {text("Heading")}),
                                el("p", {{"role", "status"}}, {text(status)})});
    if (field) body.append(el("input", {{"type", "text"}, {"data-key", "name"}, {"aria-label", "Name"}}));
    body.append(std::move(list));
    return body;
  };
  screen.render();
  page->focus("input");
  page->type("Brannoc");
  // One press leaves the caret at 6 of 7, the position expected after the window shows again.
  page->press("ArrowLeft");
  page->evaluate("document.querySelector('ul').scrollTop = 200");
  const std::string laidOut = "document.querySelector('app-root').getClientRects().length > 0";
  // Calls the runtime's windowShown hook with true or false, as the host would when the window is
  // shown or hidden.
  const auto shown = [&](bool shown) { page->evaluate(std::string("window.quillmark.windowShown(") +
                                                      (shown ? "true" : "false") + ")"); };

  shown(false);
  // A hidden page gives app-root no client rects: nothing is laid out.
  EXPECT_FALSE(check(laidOut));
  EXPECT_TRUE(check("document.querySelector('[data-key=item-3]').getClientRects().length === 0"));
  status = "Done";
  screen.render();
  EXPECT_EQ(page->evaluate("document.querySelector('[role=status]').textContent"), "Done")
      << "renders go on while hidden";
  // A second hide must not replace the focus and scroll saved at the first, or the caret at 6 and
  // the scroll of 200 would not come back.
  shown(false);  // said twice, the first state is kept

  shown(true);
  EXPECT_TRUE(check(laidOut));
  EXPECT_EQ(page->evaluate("[document.activeElement.value, document.activeElement.selectionStart]"),
            json::array({"Brannoc", 6}));
  EXPECT_EQ(page->evaluate("document.querySelector('ul').scrollTop"), 200);

  // A render while hidden takes the focused field away: the heading has the focus when it shows.
  shown(false);
  // The field that held the focus is rendered away while hidden, so on showing, the element marked
  // data-focus-fallback takes the focus.
  field = false;
  screen.render();
  shown(true);
  EXPECT_EQ(page->evaluate("document.activeElement.textContent"), "Heading");

  // Nothing of the page focused when it hid: nothing takes the focus when it shows.
  page->evaluate("document.activeElement.blur()");
  // Hiding and showing with only the body focused must leave the body focused.
  shown(false);
  shown(true);
  EXPECT_TRUE(check("document.activeElement === document.body"));

  // A page that becomes visible without the program's word lays itself out.
  shown(false);
  // The window stays marked hidden, but a visibilitychange from the page itself is enough to lay
  // it out again.
  page->evaluate("document.dispatchEvent(new Event('visibilitychange'))");
  EXPECT_TRUE(check(laidOut));
  EXPECT_EQ(page->problems(), std::vector<std::string>{});
}

TEST_F(PageRuntimeTest, WhatMovesStepsTogetherOnOneBeatThatRendersKeep) {
  open();
  next(1);
  bool spinning = true;
  root.body = [&](RenderContext&) {
    Node body = el("main", {}, {el("span", {{"class", "marker pulse"}}, {text("!")}), el("div", {{"class", "xp busy"}})});
    if (spinning) body.append(el("span", {{"class", "spinner"}}));
    return body;
  };
  const std::string steps = "[...document.querySelectorAll('.marker, .xp, .spinner')].map(e => e.dataset.beat)";
  // One beat: the pulse's step is the count of beats modulo its four steps,
  // the sweep's and the spinner's the same count modulo three.
  const std::string together = "(([pulse, ...others]) => [...Array(12).keys()].some(n => String(n % 4) === pulse &&"
                               " others.every(step => step === String(n % 3))))(" + steps + ")";
  screen.render();
  // Right after the first render, every element is at step 0.
  EXPECT_EQ(page->evaluate(steps), json::array({"0", "0", "0"}));
  // Waiting for the pulse to reach its last step, 3, shows the beat is moving.
  page->waitFor(steps + "[0] === '3'");
  EXPECT_TRUE(check(together));
  // A render takes the attribute off what it morphs and adds new elements without it.
  spinning = false;
  // The spinner is removed and then added anew, so it starts without a beat; `together` holds
  // afterwards only if the runtime puts it back on the current count along with the morphed
  // elements. For example, pulse "3" with the others at "2" fits n = 11, as 11 % 4 is 3 and 11 % 3
  // is 2.
  screen.render();
  spinning = true;
  screen.render();
  EXPECT_TRUE(check(together)) << page->evaluate(steps);
  // The pulse wraps round to 1, so the steps go on moving together after the renders.
  page->waitFor(steps + "[0] === '1'");
  EXPECT_TRUE(check(together)) << page->evaluate(steps);
  EXPECT_EQ(page->problems(), std::vector<std::string>{});
}

TEST_F(PageRuntimeTest, ARenderThatIsNotOneAppRootChangesNothingAndIsLogged) {
  open();
  next(1);
  screen.render();
  // Neither render is exactly one app-root element: the first is a paragraph, the second has a
  // paragraph after it, and each is logged once.
  page->render("<p>stray</p>");
  page->render("<app-root></app-root><p>stray</p>");
  // The page still shows the first render, with no trace of either stray paragraph.
  EXPECT_TRUE(check("document.querySelector('app-title-bar') !== null && !document.body.innerText.includes('stray')"));
  std::vector<std::string> problems = page->problems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_TRUE(problems[0].starts_with("Quillmark page: Error: a render must be one <app-root> element")) << problems[0];
}

TEST_F(PageRuntimeTest, APictureThatFailsToLoadFallsBackToTheClassPictureThenToTheGlyph) {
  open();
  next(1);
  const OwnerRecord owners[] = {
      {.kind = OwnerKind::Character,
       .label = "Brannoc (Stonemoor)",
       .character = CharacterRecord{.name = "Brannoc", .classToken = "HUNTER", .level = 23, .spec = "Beast Mastery"}},
      {.kind = OwnerKind::Character,
       .label = "Ysolde",
       .character = CharacterRecord{.name = "Ysolde", .classToken = "MAGE", .spec = "Frost"}},
  };
  root.body = [&](RenderContext& context) {
    Node list = el("ul");
    for (std::size_t i = 0; i < std::size(owners); ++i) {
      OwnerLine line(owners[i]);
      list.append(el("li", {}, {context.child("owner-" + std::to_string(i), line)}));
    }
    return list;
  };
  // After this render, "ready" counts as one message and each failed picture posts its own: the
  // hunter's specialisation picture and both of the mage's, four in all; each delivery renders the
  // next fallback.
  screen.render();
  // The hunter's specialisation picture and both of the mage's are unknown to
  // the icon host; each failure comes back as its own message, after "ready".
  while (seen < 4) deliver(next(1));

  page->waitFor("(() => { const p = document.querySelector('li:first-child img'); "
                "return p && p.complete && p.naturalWidth > 0; })()");
  // The hunter ends on its class picture, the one image the server has.
  EXPECT_EQ(page->evaluate("document.querySelector('li:first-child img').getAttribute('src')"),
            iconUrl("classicon_hunter", 36));
  // Both of the mage's pictures fail, so its badge ends on the glyph, with no img left.
  EXPECT_TRUE(check("document.querySelector('li:last-child img') === null && "
                    "document.querySelector('li:last-child app-class-badge i.ph-fill.ph-snowflake') !== null"));
  EXPECT_EQ(page->problems(), std::vector<std::string>{});
}

TEST_F(PageRuntimeTest, TheBrowserNamesTheComponentsAsTheyMeanToBeNamed) {
  open();
  next(1);
  root.body = [&](RenderContext& context) {
    OwnerLine account(OwnerRecord{.kind = OwnerKind::Account, .label = "Account"});
    OwnerLine wren(OwnerRecord{.kind = OwnerKind::Character, .label = "Wren",
                               .character = CharacterRecord{.name = "Wren", .level = 7}});
    std::string autostart = context.action("autostart", [](const std::string&) {});
    return el("main", {},
              {context.child("account", account), context.child("wren", wren),
               toggle("Start with the computer", true, autostart)});
  };
  screen.render();
  struct Case {
    const char* role;
    const char* name;
    int count;
  };
  // Each row counts the elements the browser's accessibility tree gives that role and accessible
  // name.
  const Case cases[] = {
      {"button", "Minimise", 1},
      {"button", "Close to the tray", 1},
      {"heading", "Quillmark", 1},
      {"switch", "Start with the computer", 1},
      {"img", "Class not known yet", 1},
      {"img", "", 1},  // the crest and the account badge are decoration
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page->countByRole(c.role, c.name), c.count) << c.role << " " << c.name;
  }
  // The switch was rendered on, so the page must show it checked.
  EXPECT_TRUE(check("document.querySelector('[role=switch]').getAttribute('aria-checked') === 'true'"));
}

}  // namespace
}  // namespace quillmark
