// The set-up flow in headless Chromium on the example screens: a user's
// clicks and keys go through the real page to the real root screen, and what
// the browser shows and tells assistive technology comes back from the page.
#include "tests/host/browser/example_page.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quillmark {
namespace {

using nlohmann::json;
using testing::example;
using testing::ExamplePage;

// The step list as the page holds it: each item's class, with "*" on the one
// marked as the current step.
json gems(ExamplePage& page) {
  // The step list comes back as an array of class names in page order. On the sign-in step it
  // reads ["done", "current*", "later", "later"]: the first step is done, and the second carries
  // aria-current="step".
  return page.page().evaluate(
      "[...document.querySelectorAll('nav.steps li')].map((li) => li.className + "
      "(li.getAttribute('aria-current') === 'step' ? '*' : ''))");
}

// Joins the chapter line and the step title with " / ", as in "Step 2 of 4 / Sign in with
// Discord", so one string checks both.
std::string heading(ExamplePage& page) {
  return page.text(".quest-head .chapter") + " / " + page.text("#step-title");
}

// Counts as enabled only when a button whose text holds "Next" exists, is not disabled and is not
// marked aria-disabled="true". A step without such a button therefore reads as false.
bool nextEnabled(ExamplePage& page) {
  return page.holds("(() => { const b = [...document.querySelectorAll('.step-nav button')]"
                    ".find((e) => e.textContent.includes('Next')); "
                    "return b !== undefined && !b.disabled && b.getAttribute('aria-disabled') !== 'true'; })()");
}

// Back and Next are found by their caret icons rather than their text, so the same selectors serve
// whatever label the button shows.
TEST(SetupFlowBrowserTest, BackAndNextByMouseWalkBetweenTheGameAndSignInSteps) {
  ExamplePage page("sign-in");
  EXPECT_EQ(heading(page), "Step 2 of 4 / Sign in with Discord");
  EXPECT_EQ(gems(page), json::array({"done", "current*", "later", "later"}));
  // On the sign-in step Next is not yet offered as enabled.
  EXPECT_FALSE(nextEnabled(page));

  page.click(".step-nav button:has(.ph-caret-left)");
  EXPECT_EQ(heading(page), "Step 1 of 4 / Find your game");
  EXPECT_EQ(gems(page), json::array({"current*", "later", "later", "later"}));
  // Back from sign-in lands on a game step that is already done, so its marker shows a check and
  // carries the done class.
  EXPECT_EQ(page.text(".quest-head .marker"), "\u2714");
  EXPECT_TRUE(page.holds("document.querySelector('.marker').classList.contains('done')"));
  // The first step offers Change in place of Back.
  EXPECT_EQ(page.page().countByRole("button", "Change"), 1);
  EXPECT_EQ(page.page().countByRole("button", "Back"), 0);
  EXPECT_TRUE(nextEnabled(page));

  page.click(".step-nav button:has(.ph-caret-right)");
  EXPECT_EQ(heading(page), "Step 2 of 4 / Sign in with Discord");
  EXPECT_EQ(gems(page), json::array({"done", "current*", "later", "later"}));
  // Signing in is the host's to do: the example only takes the press.
  page.click("button:has(.ph-discord-logo)");
  // page.actions records what the page handed to the host; the press shows up there while the page
  // stays on the same step.
  EXPECT_EQ(page.actions.back(), "setup:sign-in");
  EXPECT_EQ(heading(page), "Step 2 of 4 / Sign in with Discord");
  // Run last, so that anything the page reported during the whole walk fails the test.
  EXPECT_EQ(page.page().problems(), std::vector<std::string>{});
}

// On the last step the right-caret button is Finish, and it moves the app from the set-up root
// screen to the status screen.
TEST(SetupFlowBrowserTest, FinishLeavesTheDoneStepForTheStatusScreen) {
  ExamplePage page("done");
  EXPECT_EQ(heading(page), "Step 4 of 4 / Ready to play");
  EXPECT_EQ(gems(page), json::array({"done", "done", "done", "current*"}));
  EXPECT_EQ(page.text(".quest-head .marker"), "?");
  EXPECT_TRUE(page.holds("document.querySelector('.addon .xp.busy') !== null"));
  // No button is named Next here, even though a right-caret button still stands.
  EXPECT_EQ(page.page().countByRole("button", "Next"), 0);

  page.click("button:has(.ph-caret-right)");
  // The set-up element is gone from the page altogether, not merely hidden.
  EXPECT_TRUE(page.holds("document.querySelector('app-setup') === null"));
  EXPECT_EQ(page.text("app-status .chapter"), "Signed in as");
  EXPECT_EQ(page.page().problems(), std::vector<std::string>{});
}

TEST(SetupFlowBrowserTest, TheStepListAndTheStepAreNamedForAssistiveTechnology) {
  // Each expectation is a role, a name and a count; "" leaves the name out, so all four step items
  // are counted together.
  ExamplePage page("signing-in-let-in");
  expectRoles(page, {
      {"navigation", "Setup steps", 1},
      {"listitem", "", 4},
      {"region", "Approve this computer", 1},
      {"heading", "Approve this computer", 1},
      {"status", "", 2},  // the parchment note and the waiting row
      {"button", "Open the page again", 1},
      {"button", "Cancel", 1},
  });
  // The gems, the quest marker and the spinner are decoration.
  EXPECT_EQ(page.page().evaluate("[...document.querySelectorAll('.gem, .marker, .spinner')]"
                                 ".every((e) => e.closest('[aria-hidden=true]') !== null)"),
            true);
  // On this waiting step the marker pulses as well.
  EXPECT_TRUE(page.holds("document.querySelector('.marker').classList.contains('pulse')"));
}

TEST(SetupFlowBrowserTest, CandidatesAreTickedAndUntickedOnePerGameByMouseAndKeyboard) {
  ExamplePage page("find-game-ask");
  // Each choice reads as its aria-pressed value, or "off" while disabled. Four choices that are
  // all unticked, with the last one barred, read as ["false", "false", "false", "off"].
  auto pressed = [&page] {
    return page.page().evaluate("[...document.querySelectorAll('button.choice')].map((b) => "
                                "b.disabled ? 'off' : b.getAttribute('aria-pressed'))");
  };
  // The last action button's label, prefixed with "unavailable " while it is aria-disabled, so one
  // string holds both its wording and its state.
  auto use = [&page] {
    return page.page().evaluate("(() => { const b = [...document.querySelectorAll('.actions button')].at(-1); "
                                "return (b.getAttribute('aria-disabled') === 'true' ? 'unavailable ' : '') + b.textContent.trim(); })()");
  };
  const std::string choice = "button.choice";
  // The two Forever folders, Classic Era, and the Anniversary folder that no
  // one may tick.
  EXPECT_EQ(pressed(), json::array({"false", "false", "false", "off"}));
  EXPECT_EQ(use(), "unavailable Use this folder");

  page.click(choice + ":nth-of-type(1)");
  EXPECT_EQ(pressed(), json::array({"true", "false", "false", "off"}));
  EXPECT_EQ(use(), "Use this folder");
  page.click(choice + ":nth-of-type(2)");
  // The first two choices belong to one game, so ticking the second unticks the first.
  EXPECT_EQ(pressed(), json::array({"false", "true", "false", "off"})) << "one folder per game";
  page.click(choice + ":nth-of-type(3)");
  EXPECT_EQ(pressed(), json::array({"false", "true", "true", "off"}));
  // With two folders ticked, the label turns plural.
  EXPECT_EQ(use(), "Use these folders");

  // By keyboard: Space and Enter tick and untick, and the focus stays put.
  page.page().focus(choice + ":nth-of-type(2)");
  page.press("Space");
  EXPECT_EQ(pressed(), json::array({"false", "false", "true", "off"}));
  // rfind(…, 0) == 0 checks that the focused description starts with that role and name, whatever
  // follows.
  EXPECT_EQ(page.focused().rfind("button _classic_beta_", 0), 0u) << page.focused();
  page.press("Enter");
  EXPECT_EQ(pressed(), json::array({"false", "true", "true", "off"}));
  // The outline has to stay visible on a ticked choice, 3px out from its edge.
  EXPECT_EQ(page.page().evaluate("(() => { const s = getComputedStyle(document.activeElement); "
                                 "return [s.outlineStyle, s.outlineOffset]; })()"),
            json::array({"solid", "3px"}))
      << "the focus shows on a ticked folder too, outside its tick";
  // Tab moves on to the next choice in order.
  page.press("Tab");
  EXPECT_EQ(page.focused().rfind("button _classic_era_", 0), 0u) << page.focused();
  page.press("Space");
  EXPECT_EQ(pressed(), json::array({"false", "true", "false", "off"}));
  EXPECT_EQ(use(), "Use this folder");
  EXPECT_EQ(page.page().countByRole("button", "Use this folder"), 1);
  EXPECT_EQ(page.page().problems(), std::vector<std::string>{});
}

TEST(SetupFlowBrowserTest, TheKeyboardReachesEveryActionInReadingOrder) {
  struct Case {
    const char* key;
    std::vector<std::string> stops;
  };
  const std::vector<std::string> bar{"button Minimise", "button Close to the tray"};
  const std::vector<std::string> foot{"link Help and support on Discord", "combobox Example screen"};
  // Every screen shares the two window buttons at the top and the help link and example picker at
  // the foot. Only the middle stops differ, so the expected list for each case is built around
  // them.
  auto around = [&](std::vector<std::string> middle) {
    std::vector<std::string> all = bar;
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), foot.begin(), foot.end());
    return all;
  };
  const Case cases[] = {
      {"find-game", around({"button Choose another…", "button Use these folders", "button Next"})},
      {"find-game-none", around({"button Look again", "button Choose folder…", "button Next"})},
      {"sign-in", around({"button Sign in with Discord", "button Back", "button Next"})},
      {"signing-in-waiting", around({"button Open the page again", "button Cancel", "button Next"})},
      {"pending", around({"button Check now", "button Sign out", "button Next"})},
      {"done", around({"button Finish"})},
  };
  // A single page serves every case: the first case opens it, and later cases only show another
  // example on it.
  std::unique_ptr<ExamplePage> page;
  for (const Case& c : cases) {
    if (page) {
      page->show(example(c.key));
    } else {
      page = std::make_unique<ExamplePage>(c.key);
    }
    EXPECT_EQ(page->tabStops(), c.stops) << c.key;
  }
}

TEST(SetupFlowBrowserTest, EnterAndSpaceWalkTheFlowAndTheFocusStaysOnTheButtonPressed) {
  ExamplePage page("sign-in");
  page.page().focus(".step-nav button:has(.ph-caret-left)");
  page.press("Enter");
  EXPECT_EQ(heading(page), "Step 1 of 4 / Find your game");
  // Step 1 has no Back, so focus moves to Next instead of being lost.
  EXPECT_EQ(page.focused(), "button Next") << "where Back was";

  page.press("Space");
  EXPECT_EQ(heading(page), "Step 2 of 4 / Sign in with Discord");
  EXPECT_EQ(page.focused(), "button Next") << "now that nothing lies beyond, still named and told as unavailable";
  EXPECT_FALSE(nextEnabled(page));
  // Next is unavailable here, so Enter leaves the step as it is.
  page.press("Enter");  // a press on it leads nowhere
  EXPECT_EQ(heading(page), "Step 2 of 4 / Sign in with Discord");

  page.show(example("done"));
  // On the done step the first step-nav button is Finish.
  page.page().focus(".step-nav button");
  page.press("Enter");
  EXPECT_EQ(page.text("app-status .chapter"), "Signed in as");
}

TEST(SetupFlowBrowserTest, WhenTheButtonPressedGoesWithItsStepTheFocusGoesToTheNewHeading) {
  ExamplePage page("done");
  page.page().focus(".step-nav button");
  page.press("Enter");  // Finish
  // A heading's focus description is its tag and its text, so the expectation reads the status
  // heading off the page.
  EXPECT_EQ(page.focused(), "H2 " + page.text("app-status h2"));

  // Change on the status screen leads back into the set-up at the game step.
  page.page().focus("button:text-is('Change')");
  page.press("Enter");
  EXPECT_EQ(page.focused(), "H2 Find your game");

  page.show(example("find-game"));
  page.page().focus("button:text-is('Use these folders')");
  page.press("Enter");
  EXPECT_EQ(page.focused(), "H2 Find your game");
}

// The button's laid-out width is measured, then measured again at width max-content, then its
// inline width is restored. A difference under half a pixel means it is as wide as its own
// content, not stretched to its row.
TEST(SetupFlowBrowserTest, KeepTheCurrentFolderIsAQuietButtonOfItsOwnWidth) {
  ExamplePage page("status");
  page.click("button:text-is('Change')");
  EXPECT_TRUE(page.holds("(() => { const keep = [...document.querySelectorAll('.quest button')]"
                         ".find((b) => b.textContent === 'Keep the current folder'); "
                         "const shown = keep.getBoundingClientRect().width; keep.style.width = 'max-content'; "
                         "const own = keep.getBoundingClientRect().width; keep.style.width = ''; "
                         "return keep.classList.contains('btn-quiet') && keep.classList.contains('btn-small') && "
                         "Math.abs(shown - own) < 0.5; })()"));
}

TEST(SetupFlowBrowserTest, TheKeyboardChoosesAnotherExampleScreenInThePicker) {
  ExamplePage page("find-game");
  // The picker starts on the key the page was opened with.
  EXPECT_EQ(page.page().evaluate("document.querySelector('nav.previews select').value"), "find-game");
  page.page().focus("nav.previews select");
  page.press("ArrowDown");
  // page.reloads records the example the picker asked for; ArrowDown from the first key asks for
  // the second.
  EXPECT_EQ(page.reloads, (std::vector<std::string>{exampleKeys().at(1)}));
}

TEST(SetupFlowBrowserTest, TheStepsLookRestsOnTheTheme) {
  ExamplePage page("signing-in-waiting");
  auto style = [&page](const std::string& selector, const std::string& property) {
    return page.page()
        .evaluate("getComputedStyle(document.querySelector(" + json(selector).dump() + "))." + property)
        .get<std::string>();
  };
  // Assumes a 16px root size: 1.7rem × 16 = 27.2px. Likewise 13.6px is 0.85rem and 15.2px is
  // 0.95rem.
  EXPECT_EQ(style(".quest-head .marker", "fontSize"), "27.2px") << "a marker of 1.7rem";
  EXPECT_EQ(style(".parchment.wait", "paddingTop"), "13.6px") << "the text keeps off the card's edge";
  EXPECT_EQ(style(".parchment.wait", "paddingLeft"), "15.2px");
}

// Pictures of the set-up in build/artifacts/screens/setup-<name>.png.
void takePictures(ExamplePage& page, const std::vector<std::pair<std::string, RecorderExample>>& shots) {
  // Before each picture, a check confirms the set-up screen is still showing, so no picture
  // catches the status screen by mistake.
  for (const auto& [name, shown] : shots) {
    page.show(shown);
    EXPECT_TRUE(page.holds("document.querySelector('app-setup') !== null")) << name;
    page.screenshot("setup-" + name);
  }
  EXPECT_EQ(page.page().problems(), std::vector<std::string>{});
}

// Pictures are taken at twice the device scale.
const testing::BrowserOptions kSharp{.scale = 2};

// The account states whose step bodies no example shows, on the example
// nearest to them.
RecorderExample withAccount(const char* key, AccountState account) {
  // Takes the named example and replaces only its account, keeping the rest of its state.
  RecorderExample made = example(key);
  made.account = std::move(account);
  made.setupAtStart = true;  // a checking account would show the status screen
  return made;
}

TEST(SetupFlowBrowserTest, PicturesOfTheGameAndSignInSteps) {
  std::vector<std::pair<std::string, RecorderExample>> shots;
  for (const char* key : {"find-game", "find-game-none", "find-game-ask", "find-game-classic", "sign-in", "signing-in"}) {
    shots.emplace_back(key, example(key));
  }
  shots.emplace_back("sign-in-refused", withAccount("sign-in", AccountState::signedOut("The sign-in was denied.")));
  shots.emplace_back("sign-in-starting", withAccount("sign-in", AccountState::signingIn()));
  shots.emplace_back("sign-in-checking", withAccount("sign-in", AccountState::checking()));
  // No key is given here; every shot is shown on the page in turn by takePictures.
  ExamplePage page(kSharp);
  takePictures(page, shots);
  // The game step with its folder chosen, as "Back" shows it.
  page.click(".step-nav button:has(.ph-caret-left)");
  page.screenshot("setup-game-chosen");
}

TEST(SetupFlowBrowserTest, PicturesOfTheApprovalAndDoneSteps) {
  std::vector<std::pair<std::string, RecorderExample>> shots;
  for (const char* key : {"signing-in-waiting", "signing-in-waiting-polling", "signing-in-let-in", "pending", "done",
                          "done-installed"}) {
    shots.emplace_back(key, example(key));
  }
  // value() throws if the status example has no signed-in user, which would stop the test here.
  const AccountUser user = example("status").account.user.value();
  shots.emplace_back("done-blocked",
                     withAccount("done-installed", AccountState::blocked(user, "This account is blocked by the admin")));
  shots.emplace_back("done-offline", withAccount("done-installed", AccountState::unreachable(user, "Offline.")));
  ExamplePage page(kSharp);
  takePictures(page, shots);
}

}  // namespace
}  // namespace quillmark
