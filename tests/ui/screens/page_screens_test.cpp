/*
 * When the page says "ready" a second time, PageScreens repaints the latest whole tree at once. It
 * does not start the service's core or the tray again.
 */
#include "ui/screens/page_screens.hpp"

#include "tests/support/virtual_loop.hpp"
#include "tests/ui/screens/hosted_service.hpp"
#include "ui/screens/title_bar.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// A page loaded again (its web process died) says "ready" like the first one.
TEST(PageScreensTest, APageLoadedAgainIsPaintedTheScreensThatRunAndStartsNothingTwice) {
  testing::VirtualLoop loop;
  std::optional<testing::HostedService> hosted{std::in_place};
  NoWindowControls controls;
  TitleBarActions titleBar{controls};
  std::vector<std::string> paints;
  std::optional<PageScreens> screens{std::in_place, *hosted->service, titleBar, hosted->page,
                                     [&paints](const std::string& html) { paints.push_back(html); }};
  RecorderService& service = *hosted->service;

  screens->receive(R"({"event": "ready"})");
  // The first ready starts the hosted service, which has no stored folder and so lands on the game
  // step.
  ASSERT_TRUE(loop.runUntil([&] { return service.ready().value(); }));
  loop.runReady();
  Recorder* core = service.recorder();
  ASSERT_NE(core, nullptr);
  ASSERT_FALSE(paints.empty());
  // Where the user is: the set-up flow on its game step.
  const std::string latest = paints.back();
  ASSERT_NE(latest.find("Find your game"), std::string::npos) << latest;

  paints.clear();
  screens->receive(R"({"event": "ready"})");
  // The second ready gives exactly one paint, equal to the latest one.
  EXPECT_EQ(paints, std::vector<std::string>{latest}) << "the whole tree, at once";
  loop.runReady();
  EXPECT_EQ(service.recorder(), core) << "one core";
  EXPECT_EQ(hosted->trayHost.icons.size(), 1u) << "one tray icon";

  // The screens go before the hosted service so that nothing on the page outlives the service it
  // watches.
  screens.reset();
  loop.runReady();
  hosted.reset();
}

}  // namespace
}  // namespace quillmark
