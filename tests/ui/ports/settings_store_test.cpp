/*
 * Tests the settings-store contract through MemorySettingsStore from the test support, which
 * starts from a fixed JSON object and counts its loads. The store loads once, however many get,
 * set, open or remove calls need it, even calls started before the load ends. Keys that are absent
 * or hold null read as nullopt. A failed load fails every later call with its message and is not
 * tried again.
 */
#include "ui/ports/settings_store.hpp"

#include "tests/support/memory_settings_store.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::MemorySettingsStore;
using testing::runTask;
using ::testing::HasSubstr;
using Json = nlohmann::json;

class Settings : public ::testing::Test {
 protected:
  testing::VirtualLoop loop_;
  // tester holds false so that a stored falsy value must still read back as a value, and cleared
  // holds null so a null key can be shown to read as absent.
  MemorySettingsStore store_{Json{{"tester", false}, {"cleared", nullptr}}};
};

TEST_F(Settings, LoadsOnceForEveryCallerEvenConcurrentOnes) {
  // Both gets and open are created before any of them runs, so all three wait on the one load.
  // loads() then shows the later set loaded nothing more.
  Task<std::optional<Json>> first = store_.get("tester");
  Task<std::optional<Json>> second = store_.get("client");
  Task<void> opened = store_.open();
  EXPECT_EQ(runTask(loop_, first), Json(false));
  EXPECT_EQ(runTask(loop_, second), std::nullopt);
  runTask(loop_, opened);
  runTask(loop_, store_.set("client", Json{{"path", "/games/wow/_forever_"}}));
  EXPECT_EQ(store_.loads(), 1);
}

TEST_F(Settings, AbsentAndNullKeysReadAsNone) {
  EXPECT_EQ(runTask(loop_, store_.get("never-set")), std::nullopt);
  EXPECT_EQ(runTask(loop_, store_.get("cleared")), std::nullopt);
  runTask(loop_, store_.set("tester", nullptr));
  EXPECT_EQ(runTask(loop_, store_.get("tester")), std::nullopt);

  runTask(loop_, store_.set("uploads", Json::array({1, 2})));
  EXPECT_EQ(runTask(loop_, store_.get("uploads")), Json::array({1, 2}));
  runTask(loop_, store_.remove("uploads"));
  EXPECT_EQ(runTask(loop_, store_.get("uploads")), std::nullopt);
  // remove takes the key out of values entirely, rather than storing null in its place.
  EXPECT_FALSE(store_.values.contains("uploads"));
}

TEST_F(Settings, AFailedLoadFailsEveryLaterOperationWithoutTryingAgain) {
  store_.failLoad("The settings file is damaged");
  EXPECT_THROW(runTask(loop_, store_.open()), std::runtime_error);
  for (auto operation : {
           std::function<Task<void>()>([&]() -> Task<void> { co_await store_.get("tester"); }),
           std::function<Task<void>()>([&] { return store_.set("tester", true); }),
           std::function<Task<void>()>([&] { return store_.remove("tester"); }),
       }) {
    try {
      runTask(loop_, operation());
      ADD_FAILURE() << "an operation ran on a store that did not load";
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), HasSubstr("The settings file is damaged"));
    }
  }
  // The failed load was the only one tried, and values still holds the starting object, so the
  // failing set and remove changed nothing.
  EXPECT_EQ(store_.loads(), 1);
  EXPECT_EQ(store_.values, (Json{{"tester", false}, {"cleared", nullptr}}));
}

}  // namespace
}  // namespace quillmark
