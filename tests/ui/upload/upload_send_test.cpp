/*
 * Tests the upload step for one account file against a scripted service. A GET for the account's
 * cursor comes first, then a POST of either a delta built on the cursor's base or the whole file.
 * Each test scripts the answers in request order, runs handleOnce, and checks the requests made,
 * the form sent, the outcome, and the stored count, digests and recent list. Table-driven tests
 * build a fresh UploadFixture per case, so scripted answers, requests and stored state never carry
 * over between cases.
 */
#include "tests/support/delta_applier.hpp"
#include "tests/support/event_log_data.hpp"
#include "tests/ui/upload/upload_fixture.hpp"
#include "ui/savedvars/delta.hpp"
#include "ui/savedvars/reader.hpp"
#include "ui/text/iso_time.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using nlohmann::json;
using Outcome = UploadQueue::Outcome;
using testing::cursorUrl;
using testing::errorBody;
using testing::kAccepted;
using testing::ScriptedFetch;
using testing::fieldNames;
using testing::fieldOf;
using testing::kAccountFile;
using testing::kUploadsUrl;

// Pairs a fixed header object with the parsed saved variables. The result is the state a delta is
// applied to and a cursor is built from.
testing::StoredState stateOf(const std::string& bytes) { return {json{{"upload", 41}}, parseSavedVariables(bytes)}; }

json cursorOf(const std::string& bytes) {
  // The shape callback picks each node's form by value kind: maps become kids, lists become log,
  // and every other value becomes hash.
  return testing::makeCursor(stateOf(bytes), [](const SavedValue& value, std::size_t) {
    if (value.isMap()) return testing::NodeShape::kids;
    if (value.isList()) return testing::NodeShape::log;
    return testing::NodeShape::hash;
  });
}

class UploadSendTest : public ::testing::Test, public testing::UploadFixture {
 protected:
  // Built from different event counts (200 and 250), so stored_ serves as the service's copy and
  // changed_ as a newer local file.
  const std::string stored_ = testing::eventLogData(200);
  const std::string changed_ = testing::eventLogData(250);

  // Scripts one 200 answer to the account's cursor GET, carrying the cursor of the given bytes.
  void serviceHolds(const std::string& bytes) {
    service.answer("GET", cursorUrl("account"), 200, cursorOf(bytes).dump());
  }
};

TEST_F(UploadSendTest, ContentTheServiceHoldsCountsAsADuplicateUploadWithoutARequest) {
  write(kAccountFile, stored_);
  serviceHolds(stored_);
  EXPECT_EQ(handleOnce(kAccountFile), Outcome::Next);
  // Only the cursor GET goes out, yet the upload still counts, the digest is remembered and the
  // recent entry is marked as a duplicate.
  EXPECT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(stored()["count"], 1);
  EXPECT_EQ(stored()["uploaded"][kAccountFile], sha256Hex(stored_));
  ASSERT_EQ(status().recent.size(), 1u);
  EXPECT_TRUE(status().recent[0].duplicate);
}

TEST_F(UploadSendTest, AChangedFileGoesAsADeltaThatTurnsTheServiceStateIntoIt) {
  write(kAccountFile, changed_);
  serviceHolds(stored_);
  service.answer("POST", kUploadsUrl, 200, kAccepted);
  EXPECT_EQ(handleOnce(kAccountFile), Outcome::Next);

  ASSERT_EQ(service.requests().size(), 2u);
  // form(1) reads the second request, the POST that follows the cursor GET.
  std::vector<FormPart> sent = form(1);
  EXPECT_EQ(sent[0].fileName, "Quillmark.delta.json");
  // The format field must come last in the form.
  EXPECT_EQ(fieldNames(sent).back(), "format");
  EXPECT_EQ(fieldOf(sent, "format"), "delta/1");
  EXPECT_EQ(fieldOf(sent, "sha256"), sha256Hex(sent[0].value));
  // Applying the sent delta to the service's state must reproduce the changed file exactly, so the
  // delta leaves nothing out.
  EXPECT_EQ(testing::applyDelta(stateOf(stored_), json::parse(sent[0].value)), parseSavedVariables(changed_));
  // The file's own digest is what is remembered.
  EXPECT_EQ(stored()["uploaded"][kAccountFile], sha256Hex(changed_));
}

TEST_F(UploadSendTest, OnlyADeltaCursorWithABaseIsBuiltOnElseTheWholeFileGoes) {
  const json held = cursorOf(stored_);
  // Copies the held cursor and edits the copy, so every case starts from the same valid cursor.
  auto changed = [&](auto change) {
    json cursor = held;
    change(cursor);
    return cursor;
  };
  struct Case {
    const char* what;
    json cursor;
    const char* fileName;
  };
  // Only the unchanged delta/1 cursor with a base yields a delta upload. Another format, a missing
  // or null base, or a null JSON cursor all fall back to the whole file, Quillmark.lua.
  const Case cases[] = {
      {"a delta/1 cursor with a base", held, "Quillmark.delta.json"},
      {"another format", changed([](json& c) { c["format"] = "delta/2"; }), "Quillmark.lua"},
      {"no base", changed([](json& c) { c.erase("base"); }), "Quillmark.lua"},
      {"a null base", changed([](json& c) { c["base"] = nullptr; }), "Quillmark.lua"},
      {"no object", json(), "Quillmark.lua"},
  };
  for (const Case& c : cases) {
    testing::UploadFixture f;
    f.write(kAccountFile, changed_);
    f.service.answer("GET", cursorUrl("account"), 200, c.cursor.dump());
    f.service.answer("POST", kUploadsUrl, 200, kAccepted);
    EXPECT_EQ(f.handleOnce(kAccountFile), Outcome::Next) << c.what;
    ASSERT_EQ(f.service.requests().size(), 2u) << c.what;
    EXPECT_EQ(f.form(1)[0].fileName, c.fileName) << c.what;
  }
}

TEST_F(UploadSendTest, ADeltaOfMoreThanSeventyPercentOfTheFileIsNotUsed) {
  // Mostly new records, so that the delta is nearly as large as the file.
  const std::string held = testing::eventLogData(2);
  // A new root whose length makes the delta a multiple of 7 bytes, so that
  // some file size holds it at exactly 70 %.
  std::string grown;
  std::size_t delta = 0;
  // Lengthens the note one "n" at a time until the delta is a non-zero multiple of 7, so that
  // delta * 10 / 7 below is exact.
  for (std::string note = "n"; delta == 0 || delta % 7 != 0; note += "n") {
    grown = testing::eventLogData(60) + "QuillmarkNote = '" + note + "'\n";
    delta = buildDelta(parseSavedVariables(grown), cursorOf(held), "account").text.size();
  }
  // Example: a delta of 700 bytes gives 1000. At 1000 bytes the delta is exactly 70 % and is still
  // used; at 999 it is over 70 % and the whole file goes.
  const std::size_t smallest = delta * 10 / 7;  // the delta is exactly 0.7 of it
  struct Case {
    std::size_t size;
    const char* fileName;
  };
  for (const Case& c : std::vector<Case>{{smallest, "Quillmark.delta.json"}, {smallest - 1, "Quillmark.lua"}}) {
    testing::UploadFixture f;
    std::string bytes = grown;
    // Padding can only grow the file, so grown must be shorter than both sizes.
    ASSERT_LT(bytes.size(), c.size);
    bytes.resize(c.size, ' ');  // trailing space leaves the data as it is
    // Confirms the padding left the delta's size unchanged, so the file size is the only thing
    // that differs between the two cases.
    ASSERT_EQ(buildDelta(parseSavedVariables(bytes), cursorOf(held), "account").text.size(), delta);
    f.write(kAccountFile, bytes);
    f.service.answer("GET", cursorUrl("account"), 200, cursorOf(held).dump());
    f.service.answer("POST", kUploadsUrl, 200, kAccepted);
    // The outcome is not checked here; only which file went matters.
    f.handleOnce(kAccountFile);
    ASSERT_EQ(f.service.requests().size(), 2u);
    EXPECT_EQ(f.form(1)[0].fileName, c.fileName) << c.size;
  }
}

TEST_F(UploadSendTest, ARefusedDeltaIsFollowedAtOnceByTheWholeFile) {
  struct Case {
    int deltaStatus;
    int wholeStatus;  // 0: no whole-file request
    Outcome outcome;
    bool parked;
  };
  // A delta refused with 422 or 400 is followed at once by the whole file. A 422 on that too parks
  // the file: the problem is shown and the digest is kept under refused. A 401 stops without a
  // second POST, while 429 and 500 move on without one. Only an accepted whole file counts.
  for (const Case& c : std::vector<Case>{{422, 200, Outcome::Next, false},
                                         {422, 422, Outcome::Next, true},
                                         {400, 200, Outcome::Next, false},
                                         {401, 0, Outcome::Stop, false},
                                         {429, 0, Outcome::Next, false},
                                         {500, 0, Outcome::Next, false}}) {
    testing::UploadFixture f;
    f.write(kAccountFile, changed_);
    f.service.answer("GET", cursorUrl("account"), 200, cursorOf(stored_).dump());
    f.service.answer("POST", kUploadsUrl, c.deltaStatus, errorBody("delta says no"));
    // The whole-file answer is scripted only for cases that expect that third request.
    if (c.wholeStatus == 200) f.service.answer("POST", kUploadsUrl, 200, kAccepted);
    if (c.wholeStatus == 422) f.service.answer("POST", kUploadsUrl, 422, errorBody("whole says no"));
    EXPECT_EQ(f.handleOnce(kAccountFile), c.outcome) << c.deltaStatus;
    ASSERT_EQ(f.service.requests().size(), c.wholeStatus ? 3u : 2u) << c.deltaStatus;
    if (c.wholeStatus) {
      std::vector<FormPart> whole = f.form(2);
      EXPECT_EQ(whole[0].fileName, "Quillmark.lua");
      EXPECT_EQ(fieldOf(whole, "format"), "<absent>");
      EXPECT_EQ(fieldOf(whole, "sha256"), sha256Hex(changed_));
    }
    if (c.parked) {
      EXPECT_EQ(f.status().problems.at(0).message, "whole says no");
      EXPECT_EQ(f.stored()["refused"][kAccountFile], sha256Hex(changed_));
    }
    EXPECT_EQ(f.stored()["count"], c.wholeStatus == 200 ? 1 : 0) << c.deltaStatus;
  }
}

TEST_F(UploadSendTest, TheCursorRequestEndsTheStepOnlyForTheAccountTheRateLimitAndNoAnswer) {
  struct Case {
    const char* name;
    std::function<void(ScriptedFetch&)> cursor;
    bool wholeFile;
    Outcome outcome;
    std::int64_t retryIn;  // the item kept, due after this; -1: dropped
  };
  auto answers = [](int code) {
    return [code](ScriptedFetch& s) { s.answer("GET", cursorUrl("account"), code, errorBody("cursor")); };
  };
  // Cursor failures split several ways. A 500, a 400 or a body that is not JSON fall back to the
  // whole file, and the item is dropped once sent. A 429 keeps the item due 60 s later. A 401 or
  // 403 stops with the item due at once. A failed connection keeps it due 5 s later.
  const std::vector<Case> cases = {
      {"500", answers(500), true, Outcome::Next, -1},
      {"400", answers(400), true, Outcome::Next, -1},
      {"not JSON", [](ScriptedFetch& s) { s.answer("GET", cursorUrl("account"), 200, "<html>"); }, true,
       Outcome::Next, -1},
      {"429", answers(429), false, Outcome::Next, 60'000},
      {"401", answers(401), false, Outcome::Stop, 0},
      {"403", answers(403), false, Outcome::Stop, 0},
      {"no answer", [](ScriptedFetch& s) { s.failWith("GET", cursorUrl("account"), "refused"); }, false,
       Outcome::Next, 5'000},
  };
  for (const Case& c : cases) {
    testing::UploadFixture f;
    f.write(kAccountFile, changed_);
    c.cursor(f.service);
    if (c.wholeFile) f.service.answer("POST", kUploadsUrl, 200, kAccepted);
    // Taken before handling, so the expected due time is this moment plus the retry delay.
    const std::int64_t queuedAt = f.now();
    EXPECT_EQ(f.handleOnce(kAccountFile), c.outcome) << c.name;
    EXPECT_EQ(f.service.requests().size(), c.wholeFile ? 2u : 1u) << c.name;
    if (c.retryIn < 0) {
      EXPECT_TRUE(f.items().empty()) << c.name;
    } else {
      ASSERT_EQ(f.items().size(), 1u) << c.name;
      EXPECT_EQ(f.items()[0].nextAt, queuedAt + c.retryIn) << c.name;
    }
  }
}

TEST_F(UploadSendTest, AnAnswerRefusingTheFormatStillCountsAndAsksForAnAddonCheck) {
  struct Case {
    const char* answer;
    int refusals;
  };
  // formatAccepted false counts one format refusal, while true or absent counts none. In all three
  // cases the upload still counts and keeps the answer's duplicate flag.
  for (const Case& c : std::vector<Case>{{R"({"id":"u","duplicate":true,"formatAccepted":false})", 1},
                                         {R"({"id":"u","duplicate":true,"formatAccepted":true})", 0},
                                         {R"({"id":"u","duplicate":true})", 0}}) {
    testing::UploadFixture f;
    f.write(kAccountFile, changed_);
    // A 404 for the cursor sends the whole file.
    f.service.answer("GET", cursorUrl("account"), 404, errorBody("none"));
    f.service.answer("POST", kUploadsUrl, 200, c.answer);
    f.handleOnce(kAccountFile);
    EXPECT_EQ(f.formatRefusals, c.refusals) << c.answer;
    EXPECT_EQ(f.stored()["count"], 1) << c.answer;
    EXPECT_TRUE(f.status().recent.at(0).duplicate);
  }
}

TEST_F(UploadSendTest, TheSixthUploadPushesTheOldestOutOfRecent) {
  for (int i = 0; i < 6; ++i) {
    // Each round writes a file of a different event count, one second after the last.
    write(kAccountFile, testing::eventLogData(i + 1));
    // Both answers are scripted again each round, since each round makes its own GET and POST.
    service.answer("GET", cursorUrl("account"), 404, errorBody("none"));
    service.answer("POST", kUploadsUrl, 200, kAccepted);
    handleOnce(kAccountFile);
    loop.advance(1'000);
  }
  EXPECT_EQ(stored()["count"], 6);
  ASSERT_EQ(status().recent.size(), 5u);
  // The front of recent is the newest upload.
  EXPECT_EQ(status().recent.front().at, *status().lastUploadAt);
  // Uploads happen at t, t+1000, …, t+5000, and the clock ends at t+6000. The five kept are rounds
  // 2 to 6, so the oldest is at t+1000, which is now() − 5000.
  EXPECT_EQ(status().recent.back().at, isoTime(now() - 5'000));
}

}  // namespace
}  // namespace quillmark
