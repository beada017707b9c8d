// The example screens' root service on virtual time: the values of an example
// with their defaults, the settings' changes it plays, and the build settings
// that keep it from showing.
#include "ui/examples/example_service.hpp"

#include "tests/support/frames_checked_test.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark {
namespace {

// An active account built from this user; the first test compares the whole account state the
// service shows against it.
const AccountUser kUser{"7", "Nim", "discord", true};

// Each test builds one ExampleService on a virtual loop. The service is held in an optional so
// that show() can construct it only after the test has filled in its example.
class ExampleServiceTest : public testing::FramesCheckedTest {
 protected:
  // Builds the service from the given example. The third settings field is the preview flag, which
  // the last test turns off. It runs init() to completion before returning, and returns the
  // service as a RecorderService, the interface the tests read through.
  RecorderService& show(RecorderExample example, bool preview = true) {
    service.emplace(RecorderSettings{"https://svc.example/", "https://discord.example/x", preview},
                    std::move(example));
    runTask(loop, service->init());
    return *service;
  }

  testing::VirtualLoop loop;
  std::optional<ExampleService> service;
};

// Fields the example leaves unset come back as defaults: tester on, world paths off, autostart and
// auto update on, the stream live and nothing playing. The example's version becomes
// app().current, and no recorder object exists.
TEST_F(ExampleServiceTest, AnExampleFillsTheValuesWithItsDefaults) {
  RecorderExample example;
  example.name = "status";
  example.account = AccountState::active(kUser);
  example.version = "1.4.0";
  example.addon.state = "up-to-date";
  RecorderService& shown = show(example);

  EXPECT_TRUE(shown.ready().value());
  EXPECT_EQ(shown.startError().value(), std::nullopt);
  EXPECT_EQ(shown.preview().value(), "status");
  EXPECT_EQ(shown.account().value(), example.account);
  EXPECT_EQ(shown.live().value(), EventStreamState::live);
  EXPECT_FALSE(shown.playing().value());
  EXPECT_TRUE(shown.tester().value());
  EXPECT_FALSE(shown.worldPaths().value());
  EXPECT_EQ(shown.autostart().value(), true);
  EXPECT_EQ(shown.app().value().state, AppUpdateState::UpToDate);
  EXPECT_EQ(shown.app().value().current, "1.4.0");
  EXPECT_TRUE(shown.app().value().autoUpdate);
  EXPECT_EQ(shown.recorder(), nullptr);
}

TEST_F(ExampleServiceTest, TheExamplesActionsPlayTheirChangesOnTime) {
  RecorderExample example;
  example.name = "status";
  example.addon.state = "up-to-date";
  example.addon.installed = "1.2";
  AppUpdateStatus ready;
  ready.state = AppUpdateState::Ready;
  example.app = ready;
  RecorderService& shown = show(example);

  // Turning auto update off moves a Ready app update back to Available.
  runTask(loop, shown.setAutoAppUpdate(false));
  EXPECT_EQ(shown.app().value().state, AppUpdateState::Available);
  EXPECT_FALSE(shown.app().value().autoUpdate);

  // The tester change lands exactly 400 ms after it starts: at 399 ms the old value still shows,
  // at 400 ms it flips, and the task then yields true.
  Task<bool> tester = shown.setTester(false);
  loop.advance(399);
  EXPECT_TRUE(shown.tester().value());
  loop.advance(1);
  EXPECT_FALSE(shown.tester().value());
  EXPECT_TRUE(runTask(loop, std::move(tester)));

  // The subscription records each addon status. The test expects 34 of them: the one before the
  // download, 31 progress steps from 0 to 18 MiB (18874368 bytes), an updating status without
  // progress, and the final up-to-date one.
  std::vector<AddonStatus> seen;
  Subscription watching = shown.addon().subscribe([&](const AddonStatus& status) { seen.push_back(status); });
  const std::int64_t started = loop.monotonicMs();
  runTask(loop, shown.setWorldPaths(true));
  // 30 gaps of 100 ms between the 31 progress steps, plus 800 ms for the rest, gives 3800 ms of
  // virtual time.
  EXPECT_EQ(loop.monotonicMs() - started, 30 * 100 + 800);
  EXPECT_TRUE(shown.worldPaths().value());
  ASSERT_EQ(seen.size(), 1u + 31 + 1 + 1);
  EXPECT_EQ(seen[1].progress, (AddonProgress{0, 18 * 1024 * 1024}));
  EXPECT_EQ(seen[31].progress, (AddonProgress{18 * 1024 * 1024, 18 * 1024 * 1024}));
  EXPECT_EQ(seen[32].state, "updating");
  EXPECT_EQ(seen[32].progress, std::nullopt);
  EXPECT_EQ(seen.back().state, "up-to-date");
  EXPECT_EQ(seen.back().world, true);
  EXPECT_EQ(seen.back().installed, "1.2");
}

// With preview off, init leaves an error and no preview name. setTester yields false, and
// setWorldPaths plays none of the example's changes.
TEST_F(ExampleServiceTest, WithoutThePreviewSettingThePageSaysItBelongsToTheApp) {
  RecorderExample example;
  example.name = "status";
  example.addon.state = "up-to-date";
  RecorderService& shown = show(example, false);

  EXPECT_EQ(shown.startError().value(), RecorderService::kOutsideHostMessage);
  EXPECT_FALSE(shown.ready().value());
  EXPECT_EQ(shown.preview().value(), std::nullopt);
  EXPECT_FALSE(runTask(loop, shown.setTester(false)));
  runTask(loop, shown.setWorldPaths(true));
  EXPECT_EQ(shown.addon().value().state, "unknown") << "no example plays";
}

}  // namespace
}  // namespace quillmark
