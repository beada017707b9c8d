// The upload queue over real files, the host's HTTP service and the development
// recordings service on loopback. The queue's clock is injected, so back-offs
// are checked by their due times and never waited out.
#include "host/host_fetch.hpp"
#include "host/host_file_system.hpp"
#include "platform/file_service.hpp"
#include "platform/http_service.hpp"
#include "tests/devservice/testing/running_service.hpp"
#include "tests/support/event_log_data.hpp"
#include "tests/support/fake_ports.hpp"
#include "tests/support/fake_token_vault.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/memory_settings_store.hpp"
#include "tests/support/plain_upload_context.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/savedvars/canonical_json.hpp"
#include "ui/savedvars/reader.hpp"
#include "ui/service/account.hpp"
#include "ui/text/coding.hpp"
#include "ui/upload/upload_gate.hpp"
#include "ui/upload/upload_queue.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quillmark {
namespace {

using devservice::testing::RunningService;
using nlohmann::json;
using testing::waitUntil;

// Builds milliseconds from stat's seconds and nanoseconds, truncating the rest; e.g. 12 s and
// 345678901 ns give 12345 ms.
std::int64_t modifiedMs(const std::string& path) {
  struct stat info {};
  // A failed stat is recorded as a test failure, and the zeroed info then yields 0.
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
}

class UploadQueueServiceTest : public ::testing::Test {
 protected:
  UploadQueueServiceTest() {
    files::mkdir(game + "/WTF/Account/ACCT/SavedVariables");
    folders.add(game);
    watch = queue.status().subscribe([this](const UploadStatus& s) {
      if (busy && !s.busy) ++runsEnded;
      busy = s.busy;
    });
    testing::waitForTask(loop, account.start());
    EXPECT_TRUE(account.canUpload());
    testing::waitForTask(loop, queue.load());
  }

  // Writes the file and moves the queue's clock a minute past its write time.
  void write(const std::string& bytes) {
    files::writeFile(file, bytes);
    clockMs = modifiedMs(file) + 60'000;
  }
  // One run, to its end.
  void run() {
    int before = runsEnded;
    queue.kick();
    ASSERT_TRUE(waitUntil(loop, [&] { return runsEnded > before; }));
  }
  void enqueueAndRun() {
    int before = runsEnded;
    testing::waitForTask(loop, queue.enqueue(file));
    // Waiting for the count to rise and busy to drop means the run has fully ended before the test
    // reads the store or the service.
    ASSERT_TRUE(waitUntil(loop, [&] { return runsEnded > before && !busy; }));
  }
  // Tells the development service to answer the next count POSTs to api/uploads with the given
  // status and an error body carrying the message.
  void fault(int status, const std::string& message, int count = 1) {
    service.control("POST", "/control/faults",
                    {{"path", "api/uploads"}, {"method", "POST"}, {"status", status},
                     {"body", {{"error", message}}}, {"count", count}});
  }
  // The content the service holds for the signed-in account under the SHA-256 hex of the folder
  // name ACCT, compared by the tests with the canonical JSON of what was written.
  std::string held() { return service.heldContent(user.account, sha256Hex("ACCT"), "account"); }
  std::optional<UploadItem> item() {
    // Empty when the store has no uploads entry or its queue is empty; otherwise the first stored
    // item's path, attempts and due time.
    std::optional<json> stored = store.values.contains("uploads") ? std::optional(store.values["uploads"]) : std::nullopt;
    if (!stored || (*stored)["queue"].empty()) return std::nullopt;
    const json& first = (*stored)["queue"][0];
    return UploadItem{first["path"], first["attempts"], first["nextAt"]};
  }

  RunningService service;
  // Declared before the vault below, since members are built in declaration order and the vault
  // takes this user's token.
  RunningService::SignedIn user = service.signedIn("Tavek");
  testing::TempDir temp;
  std::string game = temp.path() + "/World of Warcraft/_forever_";
  std::string file = game + "/WTF/Account/ACCT/SavedVariables/Quillmark.lua";
  Capability capability = mainCapability(service.service().url(), "https://chat.example/invite");
  PersistedScope folders{temp.path() + "/granted-folders.json"};
  AccessGuard guard{capability, folders};
  testing::VirtualLoop loop;
  WorkerPool pool;
  HostFileSystem fs{guard, pool};
  HttpService http{loop, guard};
  testing::FakeTokenVault vault{user.token};
  ServiceApi api{service.service().url(), hostFetch(http), [this] { return vault.get(); },
                 [] { return ClientInfo{"0.3.0", std::nullopt, "linux"}; }};
  testing::FakeUrlOpener opener;
  Account account{api, vault, opener, [] { return readyTask(std::string("this computer")); }};
  AccountGate gate{account};
  testing::MemorySettingsStore store;
  std::int64_t clockMs = 0;
  UploadQueue queue{fs, api, store, gate, testing::plainUploadContext(game),
                    [this] { return clockMs; }};
  int runsEnded = 0;
  bool busy = false;
  Subscription watch;
};

TEST_F(UploadQueueServiceTest, AWholeFileAndThenADeltaThatTheServiceTurnsIntoTheSameContent) {
  const std::string first = testing::eventLogData(100);
  write(first);
  enqueueAndRun();
  // The service must hold exactly the canonical JSON of the parsed file.
  EXPECT_EQ(held(), canonicalJson(parseSavedVariables(first)));

  const std::string second = testing::eventLogData(150);
  write(second);
  enqueueAndRun();
  EXPECT_EQ(held(), canonicalJson(parseSavedVariables(second)));
  // Both uploads count, and nothing is left in the stored queue.
  EXPECT_EQ(queue.status().value().count, 2);
  EXPECT_FALSE(item());
  // The second upload went as a delta document.
  json slots = service.control("GET", "/control/uploads");
  EXPECT_NE(slots.dump().find("Quillmark.delta.json"), std::string::npos) << slots.dump(1);
}

TEST_F(UploadQueueServiceTest, FailedAnswersBackOffParkAndHandOverToTheAccount) {
  write(testing::eventLogData(100));
  enqueueAndRun();  // the service holds a first state, so later uploads are deltas
  write(testing::eventLogData(110));

  fault(500, "Broken");
  enqueueAndRun();
  ASSERT_TRUE(item());
  // A 500 keeps the item queued with a 5-second back-off and shows the service's message as a
  // retried problem.
  EXPECT_EQ(item()->nextAt, clockMs + 5'000);
  EXPECT_EQ(queue.status().value().problems.at(0).message, "Broken");
  EXPECT_TRUE(queue.status().value().problems.at(0).retrying);

  clockMs += 5'000;
  fault(429, "Slow down");
  run();
  ASSERT_TRUE(item());
  EXPECT_EQ(item()->attempts, 2);
  // A 429 on the second attempt sets the item due 60 seconds later.
  EXPECT_EQ(item()->nextAt, clockMs + 60'000);
  EXPECT_EQ(queue.status().value().problems.at(0).message, "Slow down");

  clockMs += 60'000;
  // The count of 2 lets the fault cover both requests in one run: a 422 on the delta is followed
  // by the whole file, and a 422 there too drops the item for good.
  fault(422, "Does not fit", 2);  // the delta, then the whole file
  run();
  EXPECT_FALSE(item());
  EXPECT_EQ(queue.status().value().problems.at(0).message, "Does not fit");
  EXPECT_FALSE(queue.status().value().problems.at(0).retrying);
  // The refusal is kept under the file's path as the SHA-256 hex of the content that was refused.
  EXPECT_EQ(store.values["uploads"]["refused"][file], sha256Hex(testing::eventLogData(110)));

  write(testing::eventLogData(120));
  fault(401, "Not signed in.");
  enqueueAndRun();
  ASSERT_TRUE(item());
  // A 401 leaves the item queued with its attempts still at zero and signs the account out, so the
  // upload waits for a new sign-in.
  EXPECT_EQ(item()->attempts, 0);
  EXPECT_FALSE(account.canUpload());
  EXPECT_EQ(account.state().value().state, AccountStatus::signedOut);
  EXPECT_EQ(queue.status().value().count, 1);
}

}  // namespace
}  // namespace quillmark
