/*
 * Checks how PlaySessions gives each game write time a session id. A write within
 * kPlaySessionGapMs of the stored last write continues that session, and so does a gap of any
 * length when the probe said the game was running at both decisions; otherwise the factory makes a
 * new id. The record lives in the settings store under "playSession" with the id, last write time
 * and probe answer, and decisions run one at a time in call order.
 */
#include "ui/upload/play_sessions.hpp"

#include "tests/support/failure_of.hpp"
#include "tests/support/fake_ports.hpp"
#include "tests/support/memory_settings_store.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::FakeGameProbe;
using testing::MemorySettingsStore;
using testing::VirtualLoop;

constexpr std::int64_t kT0 = 1'767'225'600'000;

struct SessionsFixture {
  VirtualLoop loop;
  MemorySettingsStore store;
  FakeGameProbe game;
  int made = 0;
  // The id factory counts up, so the first new session is "id1" and the second "id2".
  PlaySessions sessions{store, game, [this] { return "id" + std::to_string(++made); }};

  std::string at(std::int64_t writtenAt) { return testing::runTask(loop, sessions.sessionAt(writtenAt)); }
};

TEST(PlaySessions, TheGapRuleIsInclusiveOnEitherSide) {
  struct Case {
    const char* name;
    std::int64_t second;  // relative to the first write time
    bool same;
  };
  const std::vector<Case> cases = {
      {"exactly 30 minutes later", kPlaySessionGapMs, true},
      {"30 minutes and 1 ms later", kPlaySessionGapMs + 1, false},
      {"exactly 30 minutes earlier", -kPlaySessionGapMs, true},
      {"30 minutes and 1 ms earlier", -kPlaySessionGapMs - 1, false},
  };
  for (const Case& c : cases) {
    SessionsFixture f;
    std::string first = f.at(kT0);
    EXPECT_EQ(f.at(kT0 + c.second) == first, c.same) << c.name;
  }
}

TEST(PlaySessions, ContinuingKeepsTheLatestWriteTimeAndTheProbeAnswer) {
  SessionsFixture f;
  f.game.answer = true;
  f.at(kT0);
  f.game.answer = std::nullopt;
  EXPECT_EQ(f.at(kT0 - 1000), "id1");
  // lastAt stays at the later kT0, while gameRunning takes the latest probe answer, stored as null
  // when the probe had none.
  EXPECT_EQ(f.store.values["playSession"], (nlohmann::json{{"id", "id1"}, {"lastAt", kT0}, {"gameRunning", nullptr}}));
  // An earlier write time does not move lastAt back, so this one is measured from kT0.
  EXPECT_EQ(f.at(kT0 + kPlaySessionGapMs), "id1");
}

TEST(PlaySessions, AGameRunningAtBothDecisionsContinuesAcrossAnyGap) {
  struct Case {
    std::optional<bool> before, now;
    bool same;
  };
  // The second write comes five gaps later, so only the probe decides. An unknown answer at either
  // decision counts as not running.
  for (const Case& c : std::vector<Case>{{true, true, true}, {true, false, false},
                                         {false, true, false}, {std::nullopt, true, false},
                                         {true, std::nullopt, false}}) {
    SessionsFixture f;
    f.game.answer = c.before;
    std::string first = f.at(kT0);
    f.game.answer = c.now;
    EXPECT_EQ(f.at(kT0 + 5 * kPlaySessionGapMs) == first, c.same);
  }
}

TEST(PlaySessions, AStoredRecordContinuesAndADamagedOneStartsAfresh) {
  SessionsFixture kept;
  kept.store.values["playSession"] = {{"id", "stored"}, {"lastAt", kT0}, {"gameRunning", false}};
  EXPECT_EQ(kept.at(kT0 + 60'000), "stored");

  SessionsFixture damaged;
  // An id that is not a string makes the record unusable, so a new session starts.
  damaged.store.values["playSession"] = {{"id", 5}, {"lastAt", kT0}};
  EXPECT_EQ(damaged.at(kT0), "id1");
}

TEST(PlaySessions, DecisionsRunInCallOrderEvenAfterAFailure) {
  SessionsFixture f;
  Task<std::string> a = f.sessions.sessionAt(kT0);
  Task<std::string> b = f.sessions.sessionAt(kT0 + 10 * kPlaySessionGapMs);
  Task<std::string> c = f.sessions.sessionAt(kT0 + 10 * kPlaySessionGapMs + 1);
  // b is ten gaps after a, so it starts id2, and c, one ms after b, continues it. Running c first
  // still gives id2 because a and b decide before it.
  EXPECT_EQ(testing::runTask(f.loop, c), "id2");  // sees b's record, not a's
  EXPECT_EQ(testing::runTask(f.loop, a), "id1");
  EXPECT_EQ(testing::runTask(f.loop, b), "id2");

  MemorySettingsStore broken;
  broken.failLoad("damaged settings");
  PlaySessions failing{broken, f.game, [] { return std::string("x"); }};
  Task<std::string> first = failing.sessionAt(kT0);
  Task<std::string> second = failing.sessionAt(kT0);
  EXPECT_EQ(testing::failureOf([&] { testing::runTask(f.loop, first); }), "damaged settings");
  // It ran, and failed on its own.
  EXPECT_EQ(testing::failureOf([&] { testing::runTask(f.loop, second); }), "damaged settings");
}

TEST(PlaySessions, NewIdsAre22Base64UrlCharacters) {
  std::string id = newPlaySessionId();
  // 22 characters is the unpadded Base64 length of 16 bytes: 128 bits in 6-bit groups, rounded up.
  ASSERT_EQ(id.size(), 22u);
  EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_NE(newPlaySessionId(), id);
}

}  // namespace
}  // namespace quillmark
