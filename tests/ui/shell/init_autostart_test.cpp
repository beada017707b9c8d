/*
 * Tests initAutostart, which on a start without a true autostartInitialised marker asks whether
 * the autostart entry exists, registers it if not, and then writes the marker as true; with a true
 * marker it calls neither isEnabled nor enable. FlakyAutostart and FlakyStore can fail at each
 * step. The settings map outlives each store, so the marker carries from one simulated start to
 * the next. A failure at any step is swallowed and leaves no marker, so the next start repeats the
 * whole step.
 */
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

// The autostart entry as the host keeps it, each operation able to fail.
class FlakyAutostart final : public Autostart {
 public:
  Task<bool> isEnabled() override {
    // Counted before the possible throw, so a failed check still shows in checks.
    ++checks;
    if (failCheck) throw std::runtime_error("cannot read the autostart folder");
    co_return registered;
  }
  Task<void> enable() override {
    // registered changes only when enable gets past the throw.
    ++enables;
    if (failEnable) throw std::runtime_error("cannot write the autostart entry");
    registered = true;
    co_return;
  }
  Task<void> disable() override {
    registered = false;
    co_return;
  }

  bool registered = false;
  bool failCheck = false;
  bool failEnable = false;
  int checks = 0;
  int enables = 0;
};

// One start's view of the settings file, which stays in `values` across
// starts; the load or a write can fail.
class FlakyStore final : public SettingsStore {
 public:
  // Keeps a reference to the map, which must outlive the store.
  explicit FlakyStore(std::map<std::string, json>& values) : values_(values) {}

  bool failLoad = false;
  bool failWrite = false;

  Task<void> flush() override { return readyTask(); }

 protected:
  Task<void> load() override {
    if (failLoad) throw std::runtime_error("the settings file is damaged");
    co_return;
  }
  std::optional<json> read(const std::string& key) override {
    auto it = values_.find(key);
    return it == values_.end() ? std::nullopt : std::optional<json>(it->second);
  }
  // A failing write throws before touching the map, so the marker stays absent.
  void write(const std::string& key, json value) override {
    if (failWrite) throw std::runtime_error("cannot save the settings");
    values_[key] = std::move(value);
  }
  void erase(const std::string& key) override { values_.erase(key); }

 private:
  std::map<std::string, json>& values_;
};

class InitAutostartTest : public ::testing::Test {
 protected:
  // A start of the program, with a fresh view of the settings file.
  void start() {
    // A new store for each start; only the map carries over.
    FlakyStore store(settings);
    runTask(loop, initAutostart(autostart, store));
  }
  // True for any stored value, not only for true.
  bool marked() const { return settings.count("autostartInitialised") > 0; }

  VirtualLoop loop;
  FlakyAutostart autostart;
  std::map<std::string, json> settings;
};

TEST_F(InitAutostartTest, TheFirstRunRegistersAndLaterRunsLeaveTheUsersChoice) {
  start();
  EXPECT_TRUE(autostart.registered);
  EXPECT_EQ(settings.at("autostartInitialised"), json(true));

  // The user turns it off; the next start keeps it off.
  runTask(loop, autostart.disable());
  start();
  EXPECT_FALSE(autostart.registered);
  EXPECT_EQ(autostart.enables, 1);
  // checks stays at 1 because, with a true marker, the second start never asks about the entry.
  EXPECT_EQ(autostart.checks, 1);
}

TEST_F(InitAutostartTest, AnEntryAlreadyThereIsLeftAloneAndStillMarked) {
  autostart.registered = true;
  start();
  EXPECT_EQ(autostart.enables, 0);
  EXPECT_TRUE(marked());
}

TEST_F(InitAutostartTest, OnlyATrueMarkerCounts) {
  // None of these is boolean true, so each start registers again and overwrites the marker with
  // true.
  for (const json& marker : {json(false), json("true"), json(1), json::object()}) {
    settings["autostartInitialised"] = marker;
    autostart.registered = false;
    start();
    EXPECT_TRUE(autostart.registered) << marker.dump();
    EXPECT_EQ(settings.at("autostartInitialised"), json(true)) << marker.dump();
  }
}

TEST_F(InitAutostartTest, AFailureEndsTheStepSilentlyAndTheNextStartTriesAgain) {
  struct Case {
    const char* what;
    bool failLoad, failCheck, failEnable, failWrite;
  };
  const Case cases[] = {
      {"the settings cannot be read", true, false, false, false},
      {"the entry cannot be checked", false, true, false, false},
      {"registering fails", false, false, true, false},
      {"the marker cannot be saved", false, false, false, true},
  };
  for (const Case& c : cases) {
    FlakyAutostart entry;
    std::map<std::string, json> file;
    {
      // This failing store is destroyed at the end of the block, before the second store opens the
      // same map.
      FlakyStore store(file);
      store.failLoad = c.failLoad;
      store.failWrite = c.failWrite;
      entry.failCheck = c.failCheck;
      entry.failEnable = c.failEnable;
      EXPECT_NO_THROW(runTask(loop, initAutostart(entry, store))) << c.what;
      EXPECT_EQ(file.count("autostartInitialised"), 0u) << c.what;
    }
    // The next start, with the trouble gone.
    entry.failCheck = entry.failEnable = false;
    FlakyStore store(file);
    // If enable succeeded before the marker write failed, this start finds the entry and only
    // writes the marker.
    runTask(loop, initAutostart(entry, store));
    EXPECT_TRUE(entry.registered) << c.what;
    EXPECT_EQ(file.at("autostartInitialised"), json(true)) << c.what;
  }
}

}  // namespace
}  // namespace quillmark
