#include "ui/shell/init_autostart.hpp"

#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace quillmark {
namespace {

using nlohmann::json;
using testing::runTask;
using testing::VirtualLoop;

// The autostart entry as the host keeps it, with a failure on demand.
struct FakeAutostart {
  Task<bool> isEnabled() {
    ++checks;
    if (failCheck) throw std::runtime_error("cannot read the autostart folder");
    co_return registered;
  }
  Task<void> enable() {
    ++enables;
    if (failEnable) throw std::runtime_error("cannot write the autostart entry");
    registered = true;
    co_return;
  }
  Task<void> disable() {
    registered = false;
    co_return;
  }

  bool registered = false;
  bool failCheck = false;
  bool failEnable = false;
  int checks = 0;
  int enables = 0;
};

struct FakeStore {
  Task<std::optional<json>> get(std::string key) {
    if (failGet) throw std::runtime_error("the settings file is damaged");
    auto it = values.find(key);
    co_return it == values.end() ? std::nullopt : std::optional<json>(it->second);
  }
  Task<void> set(std::string key, json value) {
    if (failSet) throw std::runtime_error("cannot save the settings");
    values[key] = value;
    co_return;
  }

  std::map<std::string, json> values;
  bool failGet = false;
  bool failSet = false;
};

class InitAutostartTest : public ::testing::Test {
 protected:
  void start() { runTask(loop, initAutostart(autostart, store)); }
  bool marked() const { return store.values.count("autostartInitialised") > 0; }

  VirtualLoop loop;
  FakeAutostart autostart;
  FakeStore store;
};

TEST_F(InitAutostartTest, TheFirstRunRegistersAndLaterRunsLeaveTheUsersChoice) {
  start();
  EXPECT_TRUE(autostart.registered);
  EXPECT_EQ(store.values.at("autostartInitialised"), json(true));

  // The user turns it off; the next start keeps it off.
  runTask(loop, autostart.disable());
  start();
  EXPECT_FALSE(autostart.registered);
  EXPECT_EQ(autostart.enables, 1);
  EXPECT_EQ(autostart.checks, 1);
}

TEST_F(InitAutostartTest, AnEntryAlreadyThereIsLeftAloneAndStillMarked) {
  autostart.registered = true;
  start();
  EXPECT_EQ(autostart.enables, 0);
  EXPECT_TRUE(marked());
}

TEST_F(InitAutostartTest, OnlyATrueMarkerCounts) {
  for (const json& marker : {json(false), json("true"), json(1), json::object()}) {
    store.values["autostartInitialised"] = marker;
    autostart.registered = false;
    start();
    EXPECT_TRUE(autostart.registered) << marker.dump();
    EXPECT_EQ(store.values.at("autostartInitialised"), json(true)) << marker.dump();
  }
}

TEST_F(InitAutostartTest, AFailureEndsTheStepSilentlyAndTheNextStartTriesAgain) {
  struct Case {
    const char* what;
    bool failGet, failCheck, failEnable, failSet;
  };
  const Case cases[] = {
      {"the settings cannot be read", true, false, false, false},
      {"the entry cannot be checked", false, true, false, false},
      {"registering fails", false, false, true, false},
      {"the marker cannot be saved", false, false, false, true},
  };
  for (const Case& c : cases) {
    FakeAutostart freshAutostart;
    FakeStore freshStore;
    freshStore.failGet = c.failGet;
    freshAutostart.failCheck = c.failCheck;
    freshAutostart.failEnable = c.failEnable;
    freshStore.failSet = c.failSet;
    EXPECT_NO_THROW(runTask(loop, initAutostart(freshAutostart, freshStore))) << c.what;
    EXPECT_EQ(freshStore.values.count("autostartInitialised"), 0u) << c.what;

    // The next start, with the trouble gone.
    freshStore.failGet = freshStore.failSet = false;
    freshAutostart.failCheck = freshAutostart.failEnable = false;
    runTask(loop, initAutostart(freshAutostart, freshStore));
    EXPECT_TRUE(freshAutostart.registered) << c.what;
    EXPECT_EQ(freshStore.values.at("autostartInitialised"), json(true)) << c.what;
  }
}

}  // namespace
}  // namespace quillmark
