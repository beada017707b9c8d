// The upload queue over the host's HTTP service, its time limits shortened,
// against a loopback peer that takes the upload and then goes quiet: before its
// answer, or half way through it. The run ends with the failure of no answer
// and the queue tries again later; the queue's clock is injected, so the
// back-off is checked by its due time and never waited out.
#include "host/host_fetch.hpp"
#include "host/host_file_system.hpp"
#include "platform/file_service.hpp"
#include "platform/http_service.hpp"
#include "tests/support/event_log_data.hpp"
#include "tests/support/fake_ports.hpp"
#include "tests/support/fake_token_vault.hpp"
#include "tests/support/host/loopback_server.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/memory_settings_store.hpp"
#include "tests/support/plain_upload_context.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/service/account.hpp"
#include "ui/upload/upload_gate.hpp"
#include "ui/upload/upload_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore>

namespace quillmark {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::waitUntil;

// How the upload route behaves: hold the request with no answer, send one byte of a declared
// 40-byte body and stall, or answer with an accepted upload.
enum class Peer { quiet, halfWay, answers };

class UploadQueueQuietPeerTest : public ::testing::Test {
 protected:
  // Members are built first, so the routes are set on a server that is not yet started, and the
  // account starts before the queue loads.
  UploadQueueQuietPeerTest() {
    server.routes().Get("/api/me", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"id":"7","name":"Nim","provider":"discord"})", "application/json");
    });
    server.routes().Get("/api/uploads/cursors", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
    });
    // Every POST is counted, so the test can check that each run reached the peer exactly once.
    server.routes().Post("/api/uploads", [this](const httplib::Request&, httplib::Response& res) {
      ++uploads;
      // The handler and the content provider each hold their own copy of the shared semaphore, so
      // it stays alive for as long as either of them is waiting on it.
      const std::shared_ptr<std::counting_semaphore<4>> gone = quietUntilTheEnd;
      switch (peer.load()) {
        case Peer::quiet:
          // Holds the request for up to 30 seconds, far past the 2-second silence limit, so the
          // client gives up first and the run fails with no answer.
          gone->try_acquire_for(30s);
          break;
        case Peer::halfWay:
          // Declares 40 bytes but writes only the opening brace, then stalls and returns false, so
          // the client sees the answer begin and then go quiet.
          res.set_content_provider(40, "application/json",
                                   [gone](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     sink.write("{", 1);
                                     gone->try_acquire_for(30s);
                                     return false;
                                   });
          break;
        case Peer::answers:
          res.set_content(R"({"id":"u1","duplicate":false})", "application/json");
          break;
      }
    });
    server.start();
    files::mkdir(game + "/WTF/Account/ACCT/SavedVariables");
    files::writeFile(file, testing::eventLogData(20));
    // A minute past the file's write time, so that it counts as settled.
    clockMs = files::stat(file).mtime.value_or(0) + 60'000;
    folders.add(game);
    // A run counts as ended on each change from busy to idle; runOnce and the test wait on this
    // count rising.
    watch = queue.status().subscribe([this](const UploadStatus& s) {
      if (busy && !s.busy) ++runsEnded;
      busy = s.busy;
    });
    testing::waitForTask(loop, account.start());
    testing::waitForTask(loop, queue.load());
  }
  // Releases all four permits the semaphore can hold, so any handler still waiting returns at once
  // and the server can stop without sitting out its 30 seconds.
  ~UploadQueueQuietPeerTest() override { quietUntilTheEnd->release(4); }

  // One run, to its end.
  void runOnce() {
    const int before = runsEnded;
    queue.kick();
    // The 30-second bound covers the 2-second silence limit that ends a stalled run.
    ASSERT_TRUE(waitUntil(loop, [&] { return runsEnded > before; }, 30s));
  }
  // Throws if the stored queue is empty, so it is only used while the item is still queued.
  json item() { return store.values["uploads"]["queue"].at(0); }

  std::atomic<Peer> peer = Peer::quiet;
  std::atomic<int> uploads = 0;
  // Starts at zero permits, so a quiet handler blocks until the timeout or the destructor's
  // release.
  std::shared_ptr<std::counting_semaphore<4>> quietUntilTheEnd =
      std::make_shared<std::counting_semaphore<4>>(0);
  testing::LoopbackServer server;
  testing::TempDir temp;
  std::string game = temp.path() + "/World of Warcraft/_forever_";
  std::string file = game + "/WTF/Account/ACCT/SavedVariables/Quillmark.lua";
  Capability capability = mainCapability(server.url(), "https://chat.example/invite");
  PersistedScope folders{temp.path() + "/granted-folders.json"};
  AccessGuard guard{capability, folders};
  testing::VirtualLoop loop;
  WorkerPool pool;
  HostFileSystem fs{guard, pool};
  // A silence limit of 2 seconds makes the stalled peer fail the run quickly.
  HttpService http{loop, guard, HttpLimits{.silenceSeconds = 2}};
  testing::FakeTokenVault vault{"tok-1"};
  ServiceApi api{server.url(), hostFetch(http), [this] { return vault.get(); },
                 [] { return ClientInfo{"0.3.0", std::nullopt, "linux"}; }};
  testing::FakeUrlOpener opener;
  Account account{api, vault, opener, [] { return readyTask(std::string("this computer")); }};
  AccountGate gate{account};
  testing::MemorySettingsStore store;
  // Read by the queue through the lambda below; the tests move it by hand, so each due time is an
  // exact value such as clockMs + 5'000.
  std::int64_t clockMs = 0;
  UploadQueue queue{fs, api, store, gate, testing::plainUploadContext(game),
                    [this] { return clockMs; }};
  int runsEnded = 0;
  bool busy = false;
  Subscription watch;
};

TEST_F(UploadQueueQuietPeerTest, ARunEndsWhenThePeerGoesQuietAndTheQueueTriesAgain) {
  ASSERT_TRUE(account.canUpload());
  testing::waitForTask(loop, queue.enqueue(file));
  // Enqueueing starts the first run by itself; it ends once the quiet upload hits the silence
  // limit.
  ASSERT_TRUE(waitUntil(loop, [&] { return runsEnded == 1 && !busy; }, 30s));
  EXPECT_EQ(item()["attempts"], 1);
  // The first failure sets the item due 5 seconds after the queue's clock.
  EXPECT_EQ(item()["nextAt"], clockMs + 5'000);
  const UploadStatus status = queue.status().value();
  ASSERT_EQ(status.problems.size(), 1u);
  EXPECT_EQ(status.problems.at(0).message, "The recordings service cannot be reached.");
  EXPECT_TRUE(status.problems.at(0).retrying);
  // No answer marks the account out of reach, which still uploads.
  EXPECT_EQ(account.state().value().state, AccountStatus::unreachable);
  EXPECT_TRUE(account.canUpload());

  peer = Peer::halfWay;
  // Moving the clock onto the due time lets the kicked run attempt the item again.
  clockMs += 5'000;
  runOnce();
  EXPECT_EQ(item()["attempts"], 2);
  // After the second failure the back-off grows to 10 seconds from the moved clock.
  EXPECT_EQ(item()["nextAt"], clockMs + 10'000);

  peer = Peer::answers;
  clockMs += 10'000;
  runOnce();
  // Three requests reached the peer, one per run; the answered one empties the stored queue and
  // clears the problems.
  EXPECT_EQ(uploads, 3);
  EXPECT_TRUE(store.values["uploads"]["queue"].empty());
  EXPECT_EQ(queue.status().value().count, 1);
  EXPECT_TRUE(queue.status().value().problems.empty());
}

}  // namespace
}  // namespace quillmark
