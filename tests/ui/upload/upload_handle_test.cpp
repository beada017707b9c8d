/*
 * Tests how UploadQueue handles a single saved-variables file. The cases cover the multipart form
 * it sends, the checks that drop or delay a file before anything is sent, not-played and
 * other-game content refused by its hash, and how each failed upload maps to an outcome, a retry
 * delay and a problem. Most cases build a fresh UploadFixture and script the service: a 404 cursor
 * lookup, then the POST. They then call handleOnce and inspect the requests, the queue items, the
 * stored "uploads" record and the published status.
 */
#include "tests/support/delta_applier.hpp"
#include "tests/ui/upload/upload_fixture.hpp"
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
using testing::kCharacterFile;
using testing::kGame;
using testing::kUploadsUrl;
using testing::playedData;

// Gives the single-file tests the fixture's members directly; the table-driven tests instead make
// one UploadFixture per case, so no stored record, request or queued item carries from one case
// into the next.
class UploadHandleTest : public ::testing::Test, public testing::UploadFixture {
 protected:
  // The service holds nothing yet, then accepts the whole file.
  void acceptsWhole(const std::string& kind = "account", const std::string& character = "") {
    // A 404 on the cursor lookup makes this fixture's file go out whole, so the POST is the second
    // request.
    service.answer("GET", cursorUrl(kind, character), 404, errorBody("Not found"));
    service.answer("POST", kUploadsUrl, 200, kAccepted);
  }
  // Returns nullopt instead of indexing past the end when fewer than n + 1 problems were recorded.
  std::optional<UploadProblem> problemOf(std::size_t n = 0) {
    if (status().problems.size() <= n) return std::nullopt;
    return status().problems[n];
  }
};

TEST_F(UploadHandleTest, AWholeFileGoesWithItsFieldsInOrderAndIsBookedAsUploaded) {
  struct Case {
    std::string path, kind, character;
    OwnerRecord owner;
    std::vector<std::string> names;
  };
  // The expected order of form parts; a character file's form is this list with "character"
  // appended last.
  const std::vector<std::string> base = {"file",         "kind",         "sha256",     "writtenAt", "session",
                                         "clientVersion", "addonVersion", "accountKey"};
  std::vector<std::string> withCharacter = base;
  withCharacter.push_back("character");
  const std::vector<Case> cases = {
      {kAccountFile, "account", "", {OwnerKind::Account, "Account", std::nullopt}, base},
      {kCharacterFile, "character", "Nim",
       {OwnerKind::Character, "Nim", CharacterRecord{"Nim", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
       withCharacter},
  };
  for (const Case& c : cases) {
    testing::UploadFixture f;
    const std::string bytes = playedData();
    // An mtime 60,123 ms in the past is older than the 5,000 ms settle time, so the file is read
    // at once; the same value must come back as writtenAt and as the one entry in f.wrote.
    f.fs.addFile(c.path, bytes, f.now() - 60'123);
    f.service.answer("GET", cursorUrl(c.kind, c.character), 404, errorBody("Not found"));
    f.service.answer("POST", kUploadsUrl, 200, kAccepted);
    EXPECT_EQ(f.handleOnce(c.path), Outcome::Next);

    // Request 0 is the cursor GET and request 1 the POST, so form(1) is the upload's body.
    ASSERT_EQ(f.service.requests().size(), 2u) << c.kind;
    std::vector<FormPart> form = f.form(1);
    EXPECT_EQ(fieldNames(form), c.names);
    // The file part comes first and carries the raw bytes unchanged, under this file name, for
    // both the account and the character path.
    EXPECT_EQ(form[0].fileName, "Quillmark.lua");
    EXPECT_EQ(form[0].value, bytes);
    EXPECT_EQ(fieldOf(form, "kind"), c.kind);
    EXPECT_EQ(fieldOf(form, "sha256"), sha256Hex(bytes));
    EXPECT_EQ(fieldOf(form, "writtenAt"), isoTime(f.now() - 60'123));
    EXPECT_EQ(fieldOf(form, "session"), testing::kSessionId);
    EXPECT_EQ(fieldOf(form, "clientVersion"), "1.15.2");
    EXPECT_EQ(fieldOf(form, "addonVersion"), "2.0");
    // accountKey is the hash of the account folder's name, ACCT in these paths, never the name
    // itself.
    EXPECT_EQ(fieldOf(form, "accountKey"), sha256Hex("ACCT"));
    if (!c.character.empty()) EXPECT_EQ(fieldOf(form, "character"), c.character);
    EXPECT_EQ(f.wrote, std::vector<std::int64_t>{f.now() - 60'123});

    json stored = f.stored();
    // The stored hash is what later marks identical content as already uploaded (the "already
    // uploaded" case below).
    EXPECT_EQ(stored["uploaded"][c.path], sha256Hex(bytes));
    EXPECT_EQ(stored["count"], 1);
    EXPECT_EQ(stored["lastUploadAt"], isoTime(f.now()));
    EXPECT_TRUE(stored["queue"].empty());
    ASSERT_EQ(f.status().recent.size(), 1u);
    // The third field is the entry's duplicate flag; a fresh upload answered with kAccepted is not
    // a duplicate.
    EXPECT_EQ(f.status().recent[0], (RecentUpload{c.owner, isoTime(f.now()), false}));
  }
}

// The file has a game table but no version facts, and the session lookup fails, so each field
// takes its fallback value instead of being left out of the form.
TEST_F(UploadHandleTest, MissingVersionsAndSessionFallBack) {
  write(kAccountFile, "QuillmarkDB = { game = { project = 18 } }");
  sessionFails = true;
  acceptsWhole();
  EXPECT_EQ(handleOnce(kAccountFile), Outcome::Next);
  std::vector<FormPart> sent = form(1);
  EXPECT_EQ(fieldOf(sent, "session"), "<absent>");
  EXPECT_EQ(fieldOf(sent, "clientVersion"), "1.15.0");  // the folder's build
  EXPECT_EQ(fieldOf(sent, "addonVersion"), "unknown");
}

// Every case returns Next and sends no request; they differ only in whether one non-retrying
// problem is recorded and whether the item stays queued.
TEST_F(UploadHandleTest, TheDecisionsBeforeTheSend) {
  const std::string legacy = std::string(kGame) + "/WTF/Account/ACCT/SavedVariables/Fernwright.lua";
  const std::string otherAddon = std::string(kGame) + "/WTF/Account/ACCT/SavedVariables/Other.lua";
  struct Case {
    const char* name;
    std::function<void(testing::UploadFixture&)> setUp;
    std::string path;
    std::optional<std::string> problem;  // none: no problem recorded
    bool kept;                           // the item stays queued (postponed)
  };
  // Silently dropped: no folder, another addon's file, a legacy file beside the current one, a
  // vanished file, a read failure, and unchanged content. Recorded as a problem: too large, bad
  // number, another game. Only the 4,999 ms case is kept for later.
  const std::vector<Case> cases = {
      {"no folder", [](auto& f) { f.write(kAccountFile, playedData()); f.folder.reset(); },
       kAccountFile, std::nullopt, false},
      {"another addon's file", [&](auto& f) { f.write(otherAddon, playedData()); }, otherAddon,
       std::nullopt, false},
      {"legacy beside the current file",
       [&](auto& f) { f.write(legacy, playedData()); f.write(kAccountFile, playedData()); }, legacy,
       std::nullopt, false},
      {"gone", [](auto&) {}, kAccountFile, std::nullopt, false},
      {"unreadable",
       [](auto& f) { f.write(kAccountFile, playedData()); f.fs.fail(testing::FsOp::ReadFile, kAccountFile, "EACCES"); },
       kAccountFile, std::nullopt, false},
      {"too large", [](auto& f) { f.write(kAccountFile, std::string(kLargestUploadBytes + 1, ' ')); },
       kAccountFile, "The file is larger than the 20 MB the service accepts.", false},
      {"bad number", [](auto& f) { f.write(kAccountFile, "QuillmarkDB = { game = { project = 18 } } x = - 5"); },
       kAccountFile, "Bad number at ", false},
      {"another game", [](auto& f) { f.write(kAccountFile, "QuillmarkDB = { game = { project = 2 } }"); },
       kAccountFile, "Not uploaded: written by game 2, not WoW: Forever (18).", false},
      {"already uploaded",
       [](auto& f) {
         f.write(kAccountFile, playedData());
         // Storing the same hash the file's content has and then loading makes the queue treat the
         // file as already sent.
         f.store.values["uploads"] = {{"uploaded", {{kAccountFile, sha256Hex(playedData())}}}};
         testing::runTask(f.loop, f.queue.load());
       },
       kAccountFile, std::nullopt, false},
      {"written 4,999 ms ago", [](auto& f) { f.fs.addFile(kAccountFile, playedData(), f.now() - 4'999); },
       kAccountFile, std::nullopt, true},
  };
  for (const Case& c : cases) {
    testing::UploadFixture f;
    c.setUp(f);
    EXPECT_EQ(f.handleOnce(c.path), Outcome::Next) << c.name;
    EXPECT_TRUE(f.service.requests().empty()) << c.name;
    EXPECT_EQ(f.items().size(), c.kept ? 1u : 0u) << c.name;
    if (c.problem) {
      ASSERT_EQ(f.status().problems.size(), 1u) << c.name;
      // A prefix: the probe's message goes on with the position.
      EXPECT_EQ(f.status().problems[0].message.substr(0, c.problem->size()), *c.problem) << c.name;
      EXPECT_FALSE(f.status().problems[0].retrying) << c.name;
    } else {
      EXPECT_TRUE(f.status().problems.empty()) << c.name;
    }
  }
}

// kLargestUploadBytes is an inclusive limit: a file of exactly that size is read and uploaded,
// while one byte more is refused from its size alone.
TEST_F(UploadHandleTest, TheLargestFileIsReadAndSentButOneByteMoreIsNotRead) {
  std::string bytes = playedData();
  // Padding the played data with trailing spaces reaches the limit and still parses, as the count
  // of 1 shows.
  bytes.resize(kLargestUploadBytes, ' ');
  write(kAccountFile, bytes);
  acceptsWhole();
  EXPECT_EQ(handleOnce(kAccountFile), Outcome::Next);
  EXPECT_EQ(stored()["count"], 1);

  testing::UploadFixture bigger;
  bytes.push_back(' ');
  bigger.write(kAccountFile, bytes);
  bigger.handleOnce(kAccountFile);
  // No ReadFile call at all: the size is checked before the content is read.
  for (const auto& call : bigger.fs.calls()) EXPECT_NE(call.op, testing::FsOp::ReadFile);
}

// A file is read only once its mtime is at least 5,000 ms old. Otherwise it stays queued with
// attempts 0 and nextAt = mtime + 5,000. Example: age 4,999 gives nextAt = now + 1, while an mtime
// 20,000 ms ahead gives now + 25,000.
TEST_F(UploadHandleTest, AFileStillBeingWrittenWaitsUntilItHasSettled) {
  struct Case {
    std::int64_t age;  // how long ago it was written; negative: in the future
    bool read;
  };
  for (const Case& c : std::vector<Case>{{4'999, false}, {5'000, true}, {-20'000, false}}) {
    testing::UploadFixture f;
    const std::int64_t written = f.now() - c.age;
    f.fs.addFile(kAccountFile, playedData(), written);
    f.service.answer("GET", cursorUrl("account"), 404, errorBody("Not found"));
    f.service.answer("POST", kUploadsUrl, 200, kAccepted);
    f.handleOnce(kAccountFile);
    if (c.read) {
      EXPECT_EQ(f.stored()["count"], 1) << c.age;
    } else {
      EXPECT_EQ(f.items(), (std::vector<UploadItem>{{kAccountFile, 0, written + 5'000}})) << c.age;
    }
  }
}

// The mtime moves during the read, so the content may be torn. The item is requeued with its two
// attempts kept and is due now + 5,000. That is 5,000 ms from now, not mtime + 5,000, which would
// be now + 4,000.
TEST_F(UploadHandleTest, AFileThatChangesWhileReadIsReadAgainLaterWithItsAttemptsKept) {
  write(kAccountFile, playedData());
  store.values["uploads"] = {{"queue", {{{"path", kAccountFile}, {"attempts", 2}, {"nextAt", 0}}}}};
  runTask(loop, queue.load());
  // The hook fails nothing (it returns nullopt); it only moves the mtime at the moment of the
  // read.
  fs.failWhen([this](const testing::FsCall& call) -> std::optional<std::string> {
    if (call.op == testing::FsOp::ReadFile) fs.setMtime(kAccountFile, now() - 1'000);
    return std::nullopt;
  });
  EXPECT_EQ(runTask(loop, queue.handle(kAccountFile)), Outcome::Next);
  EXPECT_EQ(items(), (std::vector<UploadItem>{{kAccountFile, 2, now() + 5'000}}));
  EXPECT_TRUE(service.requests().empty());
}

// Content with an empty QuillmarkDB table is noted once per owner with its message. Its hash goes
// under "refused" and the item is dropped. Once played content replaces it, the file uploads,
// which clears both the note and the refusal.
TEST_F(UploadHandleTest, ANotPlayedFileIsNotedAndItsContentParked) {
  struct Case {
    std::string path;
    const char* message;
    OwnerRecord owner;
  };
  const std::vector<Case> cases = {
      {kAccountFile, "Not played with Quillmark yet; uploads after your next login with the addon.",
       {OwnerKind::Account, "Account", std::nullopt}},
      {kCharacterFile, "Not played with Quillmark yet; uploads after you log in with Nim.",
       {OwnerKind::Character, "Nim", CharacterRecord{"Nim", std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
  };
  for (const Case& c : cases) {
    testing::UploadFixture f;
    const std::string empty = "QuillmarkDB = { }";
    f.write(c.path, empty);
    EXPECT_EQ(f.handleOnce(c.path), Outcome::Next);
    EXPECT_EQ(f.status().notPlayed, (std::vector<NotPlayedEntry>{{c.owner, c.message, isoTime(f.now())}}));
    EXPECT_EQ(f.stored()["refused"][c.path], sha256Hex(empty));
    EXPECT_TRUE(f.items().empty());

    // The same content is dropped at once; played content is sent and ends the note.
    f.handleOnce(c.path);
    EXPECT_TRUE(f.service.requests().empty());
    f.write(c.path, playedData());
    // The cursor URL depends on the owner: account files use kind account, character files kind
    // character with the name.
    f.service.answer("GET", cursorUrl(c.owner.character ? "character" : "account", c.owner.character ? "Nim" : ""),
                     404, errorBody("Not found"));
    f.service.answer("POST", kUploadsUrl, 200, kAccepted);
    f.handleOnce(c.path);
    EXPECT_TRUE(f.status().notPlayed.empty());
    EXPECT_FALSE(f.stored()["refused"].contains(c.path));
    EXPECT_EQ(f.stored()["count"], 1);
  }
}

// After the first handle records the problem, the content's hash keeps the second handle from
// sending or queueing anything.
TEST_F(UploadHandleTest, ContentOfAnotherGameStaysRefusedUntilItChanges) {
  write(kAccountFile, "QuillmarkDB = { game = { project = 2 } }");
  handleOnce(kAccountFile);
  ASSERT_EQ(status().problems.size(), 1u);
  handleOnce(kAccountFile);
  EXPECT_TRUE(service.requests().empty());
  EXPECT_TRUE(items().empty());
}

// 401 and 403 stop the run, leaving the item due at once with attempts 0 and no problem. A 409
// whose message says Tester is off also stops and reports testerOffs. Other 409s, 404, 500 and a
// failed connection retry in 5,000 ms, and 429 in 60,000 ms. 400, 413 and 422 drop the file,
// refuse its hash and record a non-retrying problem.
TEST_F(UploadHandleTest, AFailureIsSortedIntoItsClass) {
  struct Case {
    const char* name;
    std::function<void(ScriptedFetch&)> answer;  // the upload's answer
    Outcome outcome;
    std::optional<std::int64_t> retryIn;  // the item kept, due after this
    std::optional<std::string> problem;
    bool retrying = false;
    bool refused = false;
    int testerOffs = 0;
  };
  // Builds a scripted POST answer with the given status and error message.
  auto status = [](int code, std::string message) {
    return [code, message](ScriptedFetch& s) { s.answer("POST", kUploadsUrl, code, errorBody(message)); };
  };
  const std::vector<Case> cases = {
      {"401", status(401, "Unauthorized"), Outcome::Stop, 0, std::nullopt},
      {"403", status(403, "Forbidden"), Outcome::Stop, 0, std::nullopt},
      {"409 Tester off", status(409, "Tester is off: recordings are not sent"), Outcome::Stop, 0,
       std::nullopt, false, false, 1},
      {"409 other", status(409, "Conflict"), Outcome::Next, 5'000, "Conflict", true},
      {"400", status(400, "Bad file"), Outcome::Next, std::nullopt, "Bad file", false, true},
      {"413", status(413, "Too big"), Outcome::Next, std::nullopt, "Too big", false, true},
      {"422", status(422, "Unreadable"), Outcome::Next, std::nullopt, "Unreadable", false, true},
      {"404", status(404, "Gone away"), Outcome::Next, 5'000, "Gone away", true},
      {"429", status(429, "Slow down"), Outcome::Next, 60'000, "Slow down", true},
      {"500", status(500, "Broken"), Outcome::Next, 5'000, "Broken", true},
      {"no answer", [](ScriptedFetch& s) { s.failWith("POST", kUploadsUrl, "connection refused"); },
       Outcome::Next, 5'000, "The recordings service cannot be reached.", true},
  };
  for (const Case& c : cases) {
    testing::UploadFixture f;
    f.write(kAccountFile, playedData());
    f.service.answer("GET", cursorUrl("account"), 404, errorBody("Not found"));
    c.answer(f.service);
    const std::int64_t queuedAt = f.now();
    EXPECT_EQ(f.handleOnce(kAccountFile), c.outcome) << c.name;
    if (c.retryIn) {
      // A Stop leaves the attempt count as it was; a Next failure counts one attempt.
      const int attempts = c.outcome == Outcome::Stop ? 0 : 1;
      EXPECT_EQ(f.items(), (std::vector<UploadItem>{{kAccountFile, attempts, queuedAt + *c.retryIn}})) << c.name;
    } else {
      EXPECT_TRUE(f.items().empty()) << c.name;
    }
    if (c.problem) {
      ASSERT_EQ(f.status().problems.size(), 1u) << c.name;
      EXPECT_EQ(f.status().problems[0].message, *c.problem) << c.name;
      EXPECT_EQ(f.status().problems[0].retrying, c.retrying) << c.name;
    } else {
      EXPECT_TRUE(f.status().problems.empty()) << c.name;
    }
    EXPECT_EQ(f.stored()["refused"].contains(kAccountFile), c.refused) << c.name;
    EXPECT_EQ(f.testerOffs, c.testerOffs) << c.name;
    EXPECT_EQ(f.stored()["count"], 0) << c.name;
  }
}

// For 500 the delay is 5,000 × 2^(attempts − 1), capped at 3,600,000: the eleventh attempt would
// give 5,120,000. 429 keeps a 60,000 floor until doubling passes it, giving 80,000 at attempt
// five. A 404 is dropped on its fifth attempt with a non-retrying problem and no refusal.
TEST_F(UploadHandleTest, BackOffDoublesToAnHourAndOther4xxGiveUpAfterFiveAttempts) {
  struct Case {
    int code;
    std::vector<std::int64_t> delays;  // per attempt; 0: given up
  };
  const std::vector<Case> cases = {
      {500, {5'000, 10'000, 20'000, 40'000, 80'000, 160'000, 320'000, 640'000, 1'280'000, 2'560'000,
             3'600'000, 3'600'000}},
      {429, {60'000, 60'000, 60'000, 60'000, 80'000, 160'000}},
      {404, {5'000, 10'000, 20'000, 40'000, 0}},
  };
  for (const Case& c : cases) {
    testing::UploadFixture f;
    f.write(kAccountFile, playedData());
    f.queueOnly(kAccountFile);
    for (std::size_t attempt = 0; attempt < c.delays.size(); ++attempt) {
      // The answers are scripted again for every attempt, and each attempt is one handle call on
      // the same queued item.
      f.service.answer("GET", cursorUrl("account"), 404, errorBody("Not found"));
      f.service.answer("POST", kUploadsUrl, c.code, errorBody("Nope"));
      runTask(f.loop, f.queue.handle(kAccountFile));
      if (c.delays[attempt] == 0) {
        EXPECT_TRUE(f.items().empty()) << c.code;
        EXPECT_FALSE(f.status().problems.at(0).retrying);
        EXPECT_FALSE(f.stored()["refused"].contains(kAccountFile));
      } else {
        const int attempts = static_cast<int>(attempt) + 1;
        EXPECT_EQ(f.items(), (std::vector<UploadItem>{{kAccountFile, attempts, f.now() + c.delays[attempt]}}))
            << c.code << " attempt " << attempts;
      }
    }
  }
}

}  // namespace
}  // namespace quillmark
