// Text the program does not control, in headless Chromium on the example
// screens: names, realms, folders and service messages with direction
// controls, right-to-left scripts and words longer than the window, and
// class pictures the icon host does not have. Pictures of the hostile cases
// are left in build/artifacts/screens/hostile-<name>.png.
#include "tests/host/browser/example_page.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using nlohmann::json;
using testing::example;
using testing::ExamplePage;

const std::string kRlo = "\u202E";  // RIGHT-TO-LEFT OVERRIDE, never closed
const std::string kArabic = "\u0627\u0644\u0635\u062D\u0631\u0627\u0621";
// One word of 200 letters, as a path or an address without spaces may be.
const std::string kLongWord = [] {
  std::string word;
  while (word.size() < 200) word += "Stormwind";
  return word.substr(0, 200);
}();

OwnerRecord character(std::string name, std::string realm, int level) {
  return {.kind = OwnerKind::Character,
          .label = name + " (" + realm + ")",
          .character = CharacterRecord{.name = name, .realm = realm, .classToken = "HUNTER", .level = level}};
}

// Whether the pieces of the element (its children, texts included) stand on
// the line from left to right in their order, each after the one before.
bool inOrder(ExamplePage& page, const std::string& selector) {
  return page.holds("(() => { const e = document.querySelector(" + json(selector).dump() + "); "
                    "const box = (n) => { const r = document.createRange(); r.selectNode(n); "
                    "return r.getBoundingClientRect(); }; "
                    "const boxes = [...e.childNodes].map(box); "
                    "return boxes.length > 1 && boxes.every((b, i) => i === 0 || boxes[i - 1].right <= b.left + 0.5); "
                    "})()");
}

TEST(OutsideTextBrowserTest, DirectionControlsAndRightToLeftNamesReorderNothingBesideThem) {
  RecorderExample shown = example("status");
  shown.uploads.recent = {{.owner = character(kRlo + "gnp.exe", "Ashvale", 8), .at = shown.uploads.recent[0].at},
                          {.owner = character("Brannoc", kArabic, 23), .at = shown.uploads.recent[0].at},
                          {.owner = character(kArabic, "Ashvale", 12), .at = shown.uploads.recent[0].at}};
  shown.folder->folderName = kRlo + "_classic_beta_";
  ExamplePage page;
  page.show(shown);
  for (int row = 1; row <= 3; ++row) {
    const std::string line = ".recent li:nth-child(" + std::to_string(row) + ") app-owner-line";
    EXPECT_TRUE(inOrder(page, line + " .who")) << "name, realm, level: row " << row;
    EXPECT_TRUE(inOrder(page, line + " .realm")) << "the realm inside its parentheses: row " << row;
  }
  EXPECT_TRUE(inOrder(page, ".facts dd.wide")) << "the folder, then its build";
  EXPECT_TRUE(inOrder(page, ".facts dd.wide .muted")) << "the build inside its parentheses";
  // Read as one text, the realm and the level are two words.
  EXPECT_EQ(page.text(".recent li:nth-child(1) .who"), kRlo + "gnp.exe (Ashvale) Level 8");
  page.screenshot("hostile-right-to-left");
  EXPECT_EQ(page.page().problems(), std::vector<std::string>{});
}

// Every element inside the window, and nothing to scroll sideways.
void expectInsideTheWindow(ExamplePage& page, const std::string& name) {
  json overflow = page.page().evaluate(R"((() => {
    const area = document.querySelector('main.screen');
    const out = [...document.querySelectorAll('app-root *')]
        .filter((e) => e.getClientRects().length > 0 && e.getBoundingClientRect().right > innerWidth + 0.5)
        .map((e) => e.tagName.toLowerCase() + (e.className ? '.' + e.className.replaceAll(' ', '.') : ''));
    return {sideways: area.scrollWidth - area.clientWidth, out};
  })())");
  EXPECT_EQ(overflow, (json{{"sideways", 0}, {"out", json::array()}})) << name;
  page.screenshot("hostile-long-word-" + name);
}

TEST(OutsideTextBrowserTest, AWordLongerThanTheNarrowestWindowWrapsInsideItsBox) {
  ExamplePage page(testing::BrowserOptions{.width = 360});

  RecorderExample status = example("problems");
  status.account = AccountState::blocked(status.account.user, kLongWord);
  status.addon = {.state = "error", .installed = kLongWord, .message = kLongWord};
  status.uploads.problems[0].message = kLongWord;
  status.uploads.notPlayed[0].message = kLongWord;
  status.uploads.recent[1].owner = character(kLongWord, kLongWord, 23);
  status.folder = FolderRecord{.path = "/games/" + kLongWord, .folderName = kLongWord, .buildVersion = kLongWord};
  status.app = AppUpdateStatus{.state = AppUpdateState::Available, .current = "0.1.0", .latest = kLongWord};
  page.show(status);
  expectInsideTheWindow(page, "status");

  RecorderExample signingIn = example("signing-in");
  signingIn.account = AccountState::signingIn(kLongWord, "https://quillmark.example/" + kLongWord);
  page.show(signingIn);
  expectInsideTheWindow(page, "code");

  RecorderExample found = example("find-game");
  for (FolderCandidate& pick : found.detection->picks) {
    pick.folderName = kLongWord;
    pick.path = "/games/" + kLongWord;
    pick.reason = kLongWord;
  }
  page.show(found);
  expectInsideTheWindow(page, "found");

  RecorderExample ask = example("find-game-ask");
  for (FolderCandidate& candidate : ask.detection->candidates) {
    candidate.folderName = kLongWord;
    candidate.reason = kLongWord;
  }
  page.show(ask);
  expectInsideTheWindow(page, "choice");

  RecorderExample done = example("done-installed");
  done.account = AccountState::active({.id = "1", .name = kLongWord, .provider = "discord"});
  done.addon = {.state = "error", .installed = "0.3.0", .message = kLongWord};
  done.folder = FolderRecord{.path = "/games/" + kLongWord, .folderName = kLongWord};
  page.show(done);
  expectInsideTheWindow(page, "done");
  // "Finish", "Change" on the status screen, then "Keep the current folder":
  // the game step with the folder chosen.
  page.click(".step-nav button:has(.ph-caret-right)");
  page.click("button:text-is('Change')");
  page.click("button:text-is('Keep the current folder')");
  expectInsideTheWindow(page, "chosen");

  RecorderExample appError = example("app-error");
  appError.app->message = kLongWord;
  page.show(appError);
  expectInsideTheWindow(page, "footer");
  EXPECT_EQ(page.page().problems(), std::vector<std::string>{});
}

TEST(OutsideTextBrowserTest, APictureTheIconHostDoesNotHaveIsAskedForOnceForThePage) {
  // Nothing is served below the icon host here: every picture is missing.
  ExamplePage page("characters");
  page.screenshot("hostile-missing-pictures");  // once every picture has settled
  const std::map<std::string, int> asked = page.server().iconRequests();
  ASSERT_GE(asked.size(), 5u);
  for (const auto& [picture, times] : asked) EXPECT_EQ(times, 1) << picture;
  EXPECT_TRUE(page.holds("document.querySelectorAll('app-class-badge img').length === 0"));

  // Renders that follow ask for none of them again, nor does the status
  // screen made anew after a walk through the set-up.
  const std::size_t failures = page.actions.size();
  page.click("[role=switch]:has-text(\"Start with the computer\")");
  page.click("button:text-is('Change')");
  page.click("button:text-is('Keep the current folder')");
  page.click(".step-nav button:has(.ph-caret-right)");  // Next, to the done step
  page.click(".step-nav button:has(.ph-caret-right)");  // Finish
  ASSERT_TRUE(page.holds("document.querySelector('app-status') !== null"));
  page.screenshot("hostile-missing-pictures-again");
  EXPECT_EQ(page.server().iconRequests(), asked);
  EXPECT_EQ(page.actions.size(), failures + 5) << "no picture failed again";
}

TEST(OutsideTextBrowserTest, TwoFoldersOfOneNameAreToldApartByTheirPaths) {
  ExamplePage page("find-game-ask");
  json described = page.page().evaluate(
      "[...document.querySelectorAll('button.choice')].slice(0, 2).map((b) => b.title)");
  ASSERT_EQ(described.size(), 2u);
  EXPECT_NE(described[0], described[1]);
  EXPECT_EQ(described[1], "D:\\Games\\World of Warcraft\\_classic_beta_");
  // The heading of each is no paragraph: a button holds phrasing content only.
  EXPECT_TRUE(page.holds("document.querySelector('button p') === null"));
}

}  // namespace
}  // namespace quillmark
