/*
 * Tests UploadQueue's scheduling around single-file handling. The cases cover debounced queueing
 * of changed files, which paths are accepted, re-queueing a queued path, runs started by kick or
 * by the earliest-due wake timer, stopping when the account may not upload, what survives a
 * restart, and disposal. SetUp subscribes to the published status and counts a run each time busy
 * turns on, so tests can assert how many runs happened. Time moves only through the fake loop's
 * advance and runReady.
 */
#include "tests/ui/upload/upload_fixture.hpp"
#include "ui/text/iso_time.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using nlohmann::json;
using testing::cursorUrl;
using testing::errorBody;
using testing::kAccepted;
using testing::ScriptedFetch;
using testing::kAccountFile;
using testing::kCharacterFile;
using testing::kGame;
using testing::kUploadsUrl;
using testing::playedData;

class UploadQueueTest : public ::testing::Test, public testing::UploadFixture {
 protected:
  // Every run, counted by the busy flag turning on.
  int runs() const { return runs_; }
  // Each publish is counted; a run is counted only on a false-to-true change of busy, so repeated
  // busy publishes within one run count once.
  void SetUp() override {
    // Keeping the Subscription in a member keeps the watcher alive for the whole test.
    watching_ = queue.status().subscribe([this](const UploadStatus& s) {
      if (s.busy && !busy_) ++runs_;
      busy_ = s.busy;
      ++publishes_;
    });
  }
  // Writes the items as the stored "uploads.queue" and loads them, so the queue starts with them
  // as it would after a restart.
  void storeQueue(std::vector<UploadItem> queued) {
    json items = json::array();
    for (const UploadItem& item : queued) {
      items.push_back({{"path", item.path}, {"attempts", item.attempts}, {"nextAt", item.nextAt}});
    }
    store.values["uploads"] = {{"queue", items}};
    runTask(loop, queue.load());
  }
  void acceptsWhole(const std::string& kind = "account", const std::string& character = "") {
    service.answer("GET", cursorUrl(kind, character), 404, errorBody("none"));
    service.answer("POST", kUploadsUrl, 200, kAccepted);
  }

  int runs_ = 0;
  // The previous busy value, needed to detect the turn-on edge.
  bool busy_ = false;
  int publishes_ = 0;
  Subscription watching_;
};

// Three changes 2,000 ms apart each restart the settle timer. After the last change, 2,000 + 2,999
// = 4,999 ms queue nothing, and 1 ms more queues the item, due now with attempts 0.
TEST_F(UploadQueueTest, AChangedFileIsQueuedFiveSecondsAfterItsLastChange) {
  // With uploads not allowed, the queued item is not handled and stays visible.
  gate.allowed = false;
  for (int i = 0; i < 3; ++i) {
    queue.fileChanged(kAccountFile);
    loop.advance(2'000);
  }
  loop.advance(2'999);
  EXPECT_TRUE(items().empty());
  EXPECT_FALSE(queue.quiet());  // a settle timer runs
  loop.advance(1);
  EXPECT_EQ(items(), (std::vector<UploadItem>{{kAccountFile, 0, now()}}));
  EXPECT_TRUE(queue.quiet());  // due, but the account may not upload
}

TEST_F(UploadQueueTest, OnlySavedDataFilesOfTheFolderAreQueuedAndNothingWhileTesterIsOff) {
  struct Case {
    const char* name;
    std::string path;
    bool paused;
    bool folder;
  };
  const std::vector<Case> cases = {
      {"another addon", std::string(kGame) + "/WTF/Account/ACCT/SavedVariables/Other.lua", false, true},
      {"a backup", kAccountFile + ".bak", false, true},
      {"Tester off", kAccountFile, true, true},
      {"no folder", kAccountFile, false, false},
  };
  for (const Case& c : cases) {
    testing::UploadFixture f;
    f.gate.allowed = false;
    f.paused = c.paused;
    if (!c.folder) f.folder.reset();
    f.queue.fileChanged(c.path);
    // Both fileChanged and a direct enqueue are tried, so neither path may queue these.
    runTask(f.loop, f.queue.enqueue(c.path));
    f.loop.advance(10'000);
    EXPECT_TRUE(f.items().empty()) << c.name;
  }
}

// Re-queueing resets attempts to 0 and moves a later nextAt to now, while an earlier nextAt (now −
// 50,000) stays as it was; queue order is kept.
TEST_F(UploadQueueTest, QueuingAQueuedPathBringsItForwardAndResetsItsAttempts) {
  gate.allowed = false;
  storeQueue({{kAccountFile, 3, now() + 50'000}, {kCharacterFile, 2, now() - 50'000}});
  runTask(loop, queue.enqueue(kAccountFile));
  runTask(loop, queue.enqueue(kCharacterFile));
  EXPECT_EQ(items(), (std::vector<UploadItem>{{kAccountFile, 0, now()}, {kCharacterFile, 0, now() - 50'000}}));
}

// The deferred cursor answer holds the first run busy; five kicks during it must add one run, not
// five.
TEST_F(UploadQueueTest, KicksDuringARunGiveExactlyOneMoreRun) {
  write(kAccountFile, playedData());
  Deferred<FetchAnswer> cursor;
  service.handle("GET", cursorUrl("account"),
                 [cursor](const ScriptedFetch::Request&) { return cursor.task(); });
  service.answer("POST", kUploadsUrl, 200, kAccepted);
  runTask(loop, queue.enqueue(kAccountFile));
  loop.runReady();
  ASSERT_EQ(runs(), 1);
  ASSERT_TRUE(status().busy);
  EXPECT_FALSE(queue.quiet());
  for (int i = 0; i < 5; ++i) queue.kick();
  // Resolving the cursor lets the first run upload; the second run then finds nothing left to do.
  cursor.resolve(testing::answerOf(404, errorBody("none")));
  loop.runReady();
  EXPECT_EQ(runs(), 2);
  EXPECT_FALSE(status().busy);
  EXPECT_EQ(stored()["count"], 1);
  EXPECT_TRUE(queue.quiet());
}

// What a run read and built is freed by its end; the host is told then, once,
// so that it can give that memory back. A run that handled nothing tells nothing.
TEST_F(UploadQueueTest, ARunThatHandledFilesTellsOnceAtItsEndThatItsWorkEnded) {
  // Records busy and the stored count at each workEnded call.
  std::vector<std::pair<bool, json>> told;  // busy, and the stored count, when told
  workEnded = [this, &told] { told.emplace_back(status().busy, stored().value("count", json())); };
  write(kAccountFile, playedData());
  write(kCharacterFile, playedData());
  acceptsWhole();
  acceptsWhole("character", "Nim");
  queueOnly(kAccountFile);
  queueOnly(kCharacterFile);
  queue.kick();
  loop.runReady();
  // One call, after both files, with busy already false and both uploads counted.
  EXPECT_EQ(told, (std::vector<std::pair<bool, json>>{{false, 2}}));

  const int before = runs();
  // A run with nothing due still counts as a run but makes no workEnded call.
  queue.kick();  // nothing is due
  loop.runReady();
  EXPECT_EQ(runs(), before + 1);
  EXPECT_EQ(told.size(), 1u);
}

// The wake fires at 3,000 ms, for the second item. The first item keeps its original nextAt, now
// 7,000 ms away, and once it is uploaded no timer remains.
TEST_F(UploadQueueTest, TheWakeFiresAtTheEarliestDueItemEvenWhenItIsNotFirst) {
  write(kAccountFile, playedData());
  write(kCharacterFile, playedData());
  storeQueue({{kAccountFile, 1, now() + 10'000}, {kCharacterFile, 1, now() + 3'000}});
  queue.kick();
  loop.runReady();
  EXPECT_TRUE(queue.quiet());  // every item waits for its back-off
  loop.advance(2'999);
  EXPECT_TRUE(service.requests().empty());
  acceptsWhole("character", "Nim");
  loop.advance(1);
  EXPECT_EQ(service.requests().size(), 2u);
  EXPECT_EQ(items(), (std::vector<UploadItem>{{kAccountFile, 1, now() + 7'000}}));
  acceptsWhole();
  loop.advance(7'000);
  EXPECT_TRUE(items().empty());
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

// The first false is the value before the kick; the run publishes true then false, and with
// uploads not allowed no wake timer is set.
TEST_F(UploadQueueTest, ARunWhileUploadsAreNotAllowedPublishesBusyAndSetsNoWake) {
  gate.allowed = false;
  storeQueue({{kAccountFile, 0, now()}});
  std::vector<bool> busy;
  Subscription watch = queue.status().subscribe([&busy](const UploadStatus& s) { busy.push_back(s.busy); });
  queue.kick();
  loop.runReady();
  EXPECT_EQ(busy, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(loop.pendingTimers(), 0u);
  EXPECT_TRUE(queue.quiet());
  EXPECT_TRUE(service.requests().empty());
}

// A 401 on the cursor stops the run. Both items stay as they were, with no problem and no timer,
// until the account may upload again and a kick restarts the queue.
TEST_F(UploadQueueTest, AStopLeavesTheRestAndTheAccountsRecoveryRestartsTheQueue) {
  write(kAccountFile, playedData());
  write(kCharacterFile, playedData());
  storeQueue({{kAccountFile, 0, now()}, {kCharacterFile, 0, now()}});
  service.answer("GET", cursorUrl("account"), 401, errorBody("Unauthorized"));
  queue.kick();
  loop.runReady();
  EXPECT_EQ(items(), (std::vector<UploadItem>{{kAccountFile, 0, now()}, {kCharacterFile, 0, now()}}));
  EXPECT_TRUE(status().problems.empty());
  EXPECT_EQ(loop.pendingTimers(), 0u);

  gate.allowed = true;
  acceptsWhole();
  acceptsWhole("character", "Nim");
  queue.kick();
  loop.runReady();
  EXPECT_TRUE(items().empty());
  EXPECT_EQ(stored()["count"], 2);
}

// The too-large file records a problem, the empty one a not-played note, and account B's file gets
// a 500 and stays queued with a retrying problem. A new queue over the same store keeps the queued
// item and the note but not the problems.
TEST_F(UploadQueueTest, TheRecordSurvivesARestartButTheProblemsDoNot) {
  write(kAccountFile, std::string(kLargestUploadBytes + 1, ' '));
  write(kCharacterFile, "QuillmarkDB = { }");
  const std::string other = std::string(kGame) + "/WTF/Account/B/SavedVariables/Quillmark.lua";
  write(other, playedData());
  // Account B's cursor URL spelled out: the accountKey is the hash of the folder name B.
  service.answer("GET", "https://svc.example/api/uploads/cursors?kind=account&accountKey=" + sha256Hex("B"),
                 404, errorBody("none"));
  service.answer("POST", kUploadsUrl, 500, errorBody("Broken"));
  for (const std::string& path : {kAccountFile, kCharacterFile, other}) runTask(loop, queue.enqueue(path));
  loop.runReady();
  ASSERT_EQ(status().problems.size(), 2u);
  json before = stored();

  // A second queue on the same filesystem and store stands in for the next start.
  UploadQueue again{fs, api, store, gate, context()};
  runTask(loop, again.load());
  EXPECT_EQ(again.status().value().queued, 1);
  EXPECT_TRUE(again.status().value().problems.empty());
  EXPECT_EQ(again.status().value().notPlayed.size(), 1u);
  again.dispose();
  queue.dispose();
  // Disposing either queue rewrites nothing in the store.
  EXPECT_EQ(stored(), before);
}

TEST_F(UploadQueueTest, DisposingStopsEveryTimerAndEveryLaterRun) {
  write(kAccountFile, playedData());
  storeQueue({{kAccountFile, 1, now() + 3'000}});
  queue.kick();
  loop.runReady();
  queue.fileChanged(kCharacterFile);
  // One timer is the wake for the item due in 3,000 ms, the other the settle timer for the changed
  // character file.
  ASSERT_EQ(loop.pendingTimers(), 2u);
  queue.dispose();
  EXPECT_EQ(loop.pendingTimers(), 0u);
  const int before = runs();
  queue.kick();
  loop.advance(10'000);
  EXPECT_EQ(runs(), before);
}

// Disposed while a file waits for the service's answer, as when the core stops:
// the run ends with that file, and what still reaches the queue afterwards (the
// answer, a rescan's late enqueue) leaves the stored record to whoever owns it
// now, here a queue of the next start that has moved on.
TEST_F(UploadQueueTest, ADisposedQueueEndsWithTheFileInHandAndWritesNoRecordAgain) {
  write(kAccountFile, playedData());
  write(kCharacterFile, playedData());
  service.answer("GET", cursorUrl("account"), 404, errorBody("none"));
  Deferred<FetchAnswer> answer;
  service.handle("POST", kUploadsUrl, [answer](const ScriptedFetch::Request&) { return answer.task(); });
  acceptsWhole("character", "Nim");
  queueOnly(kAccountFile);
  queueOnly(kCharacterFile);
  queue.kick();
  loop.runReady();
  // These two requests are the account's cursor GET and its still-pending POST; the character file
  // has not been reached.
  ASSERT_EQ(service.requests().size(), 2u) << "the account file waits for its answer";

  queue.dispose();
  // Stands in for the next start's queue writing its own record after this one is disposed.
  store.values["uploads"] = {{"count", 7}};
  const json successor = store.values;
  answer.resolve(testing::answerOf(200, kAccepted));
  loop.runReady();
  const std::string late = std::string(kGame) + "/WTF/Account/B/SavedVariables/Quillmark.lua";
  write(late, playedData());
  runTask(loop, queue.enqueue(late));
  loop.advance(60'000);

  EXPECT_EQ(service.requests().size(), 2u) << "the character file is not sent";
  EXPECT_FALSE(status().busy);
  // Neither the late answer nor the late enqueue touches the successor's record.
  EXPECT_EQ(store.values, successor);
}

TEST_F(UploadQueueTest, EverySavePublishesAndAProblemWithoutOwnerIsLabelledSavedVariables) {
  write(kAccountFile, std::string(kLargestUploadBytes + 1, ' '));
  gate.allowed = false;
  runTask(loop, queue.enqueue(kAccountFile));
  // The publish count after the enqueue's save, to compare with the handle's saves.
  int published = publishes_;
  gate.allowed = true;
  // The user chooses another folder while the file is handled: the problem
  // looks the folder up again.
  Task<UploadQueue::Outcome> handling = queue.handle(kAccountFile);
  // The folder disappears after handling began, so the problem's owner falls back to the "Saved
  // variables" label with no kind.
  folder.reset();
  runTask(loop, handling);
  EXPECT_GT(publishes_, published);
  ASSERT_EQ(status().problems.size(), 1u);
  EXPECT_EQ(status().problems[0].owner, (OwnerRecord{std::nullopt, "Saved variables", std::nullopt}));
}

}  // namespace
}  // namespace quillmark
