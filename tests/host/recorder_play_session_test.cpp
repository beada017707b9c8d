// One play session's data on its way through the whole core: the real file
// service and its watch on a game folder granted at run time, the host's HTTP
// service and the development service on loopback, on the production loop in
// real time. The waits poll past the watch's 500 ms quiet time and the
// queue's 5 s settle time.
#include "config/grants.hpp"
#include "host/host_fetch.hpp"
#include "host/host_file_system.hpp"
#include "platform/access_guard.hpp"
#include "platform/file_service.hpp"
#include "platform/glib_loop.hpp"
#include "platform/http_service.hpp"
#include "platform/persisted_scope.hpp"
#include "platform/worker_pool.hpp"
#include "tests/devservice/testing/running_service.hpp"
#include "tests/support/event_log_data.hpp"
#include "tests/support/fake_ports.hpp"
#include "tests/support/fake_token_vault.hpp"
#include "tests/support/host/main_context.hpp"
#include "tests/support/memory_settings_store.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/core/recorder.hpp"
#include "ui/savedvars/canonical_json.hpp"
#include "ui/savedvars/reader.hpp"
#include "ui/text/coding.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace quillmark {
namespace {

using devservice::testing::RunningService;
using testing::iterateUntil;

// Fixture wiring a Recorder to real ports: the file system and HTTP service share one AccessGuard,
// against a development service on loopback with a signed-in user whose token the fake vault hands
// out. Members initialise top to bottom, so service, user, temp and the guard exist before fs and
// http, and all exist before the constructor body builds the core.
class RecorderPlaySessionTest : public ::testing::Test {
 protected:
  // Makes the account's SavedVariables folder, adds the game folder to the guard's scope, then
  // stores a client record whose path and folderName point at it.
  RecorderPlaySessionTest() {
    files::mkdir(game + "/WTF/Account/ACCT/SavedVariables");
    folders.add(game);
    store->values["client"] = {{"path", game}, {"folderName", "_forever_"}, {"buildVersion", "1.15.2"}};
    RecorderDeps deps;
    deps.serviceUrl = service.service().url();
    deps.fs = fs;
    deps.fetch = hostFetch(http);
    deps.opener = std::make_shared<testing::FakeUrlOpener>();
    deps.store = store;
    deps.tokens = std::make_shared<testing::FakeTokenVault>(user.token);
    deps.game = std::make_shared<testing::FakeGameProbe>();
    deps.autostart = std::make_shared<testing::FakeAutostart>();
    deps.platform = "linux";
    deps.deviceName = [] { return readyTask(std::string("this computer")); };
    core = std::make_unique<Recorder>(std::move(deps));
  }
  // Stops the core, then runs the loop for 50 ms with a condition that never holds, so work queued
  // by the stop can finish while the core still exists.
  ~RecorderPlaySessionTest() override {
    core->stop();
    iterateUntil([] { return false; }, std::chrono::milliseconds(50));
    core.reset();
  }

  // Upload count taken from the core's uploads status value.
  int uploaded() { return core->uploads().status().value().count; }
  // What the service holds for this user's account-kind data, keyed by the SHA-256 hex of "ACCT",
  // the account folder made in the constructor.
  std::string held() { return service.heldContent(user.account, sha256Hex("ACCT"), "account"); }

  RunningService service;
  RunningService::SignedIn user = service.signedIn("Tavek");
  testing::TempDir temp;
  std::string game = temp.path() + "/World of Warcraft/_forever_";
  std::string file = game + "/WTF/Account/ACCT/SavedVariables/Quillmark.lua";
  Capability capability = mainCapability(service.service().url(), "https://chat.example/invite");
  PersistedScope folders{temp.path() + "/granted-folders.json"};
  AccessGuard guard{capability, folders};
  GlibLoop loop;
  WorkerPool pool;
  std::shared_ptr<HostFileSystem> fs = std::make_shared<HostFileSystem>(guard, pool);
  HttpService http{loop, guard};
  std::shared_ptr<testing::MemorySettingsStore> store = std::make_shared<testing::MemorySettingsStore>();
  std::unique_ptr<Recorder> core;
};

// Start must leave the account active and the updater up to date before any file is written, so
// the first upload is not raced by setup.
TEST_F(RecorderPlaySessionTest, TheWatchedFileGoesWholeThenAsADeltaAndTheServiceHoldsItsContent) {
  testing::finishOnMainContext(core->start());
  ASSERT_EQ(core->account().state().value().state, AccountStatus::active);
  ASSERT_TRUE(iterateUntil([&] { return core->updater().status().value().state == "up-to-date"; }));

  const std::string first = testing::eventLogData(100);
  files::writeFile(file, first);
  // Polls in real time past the watch's quiet time and the queue's settle time before the count
  // can reach 1.
  ASSERT_TRUE(iterateUntil([&] { return uploaded() == 1; }));
  // The service's copy is compared as canonical JSON of the parsed saved file, not as the file's
  // Lua text.
  EXPECT_EQ(held(), canonicalJson(parseSavedVariables(first)));

  const std::string second = testing::eventLogData(150);
  files::writeFile(file, second);
  ASSERT_TRUE(iterateUntil([&] { return uploaded() == 2; }));
  EXPECT_EQ(held(), canonicalJson(parseSavedVariables(second)));
  // The control listing of upload slots must name the delta file, showing the second change went
  // as a delta rather than whole.
  nlohmann::json slots = service.control("GET", "/control/uploads");
  EXPECT_NE(slots.dump().find("Quillmark.delta.json"), std::string::npos) << slots.dump(1);
  // The addon the core installed names itself on the uploads.
  EXPECT_EQ(core->installedAddon(), "1.0.0");
}

}  // namespace
}  // namespace quillmark
