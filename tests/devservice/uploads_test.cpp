/*
 * Drives the service's upload endpoint through an in-process service. It covers storage and
 * duplicate detection, how slots are keyed, the statuses and reasons for refusals including the
 * size limit, the account and tester checks, the formatAccepted flag and the cursor endpoint. Each
 * test starts its own service and signs in an approved account, then reads back what was kept
 * through the control interface.
 */
#include "tests/devservice/testing/upload_request.hpp"
#include "ui/text/coding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark::devservice::testing {
namespace {

// A small saved-data file whose table the service turns into JSON; the first test compares that
// JSON at its end.
const std::string kSavedData = "QuillmarkDB = {\n  [\"level\"] = 12,\n}\n";

TEST(Uploads, WholeFileIsKeptAndTheSameContentIsADuplicate) {
  RunningService svc;
  auto user = svc.signedIn();
  auto first = upload(svc, user.token, wholeFileFields(kSavedData), kSavedData);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  auto answer = bodyOf(first);
  EXPECT_TRUE(answer["id"].is_string());
  EXPECT_EQ(answer["duplicate"], false);
  EXPECT_EQ(answer["formatAccepted"], true);

  // The same bytes in the same slot are flagged as a duplicate, yet they still get a new id.
  auto again = bodyOf(upload(svc, user.token, wholeFileFields(kSavedData), kSavedData));
  EXPECT_EQ(again["duplicate"], true);
  EXPECT_NE(again["id"], answer["id"]);

  auto slots = svc.control("GET", "/control/uploads");
  // Both uploads share one slot, so the control listing holds a single entry with two uploads.
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0]["key"], (nlohmann::json{{"account", user.account},
                                             {"accountKey", accountKey()},
                                             {"kind", "account"}}));
  // The parts are shown in the order the client wrote them.
  const auto& parts = slots[0]["uploads"][0]["parts"];
  EXPECT_EQ(parts[0], (nlohmann::json{{"name", "file"}, {"fileName", "Quillmark.lua"},
                                      {"contentType", "text/plain"}, {"size", kSavedData.size()}}));
  std::vector<std::string> names;
  for (const auto& part : parts) names.push_back(part["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"file", "kind", "sha256", "writtenAt", "session",
                                             "clientVersion", "addonVersion", "accountKey"}));
  // The content endpoint answers the slot's tree as compact JSON, so the table holding level 12
  // comes back as {"QuillmarkDB":{"level":12}}.
  auto held = svc.http().Get(("/control/uploads/content?account=" + user.account +
                              "&accountKey=" + accountKey() + "&kind=account")
                                 .c_str());
  EXPECT_EQ(held->body, R"({"QuillmarkDB":{"level":12}})");
}

TEST(Uploads, EachAccountKeyKindAndCharacterIsHeldApart) {
  RunningService svc;
  auto user = svc.signedIn();
  const Fields base = wholeFileFields(kSavedData);
  // Four field sets, each differing in one key: the account key, or kind character with one of two
  // character names; none should be a duplicate of another.
  const Fields uploads[] = {
      base,
      with(base, "accountKey", sha256Hex("OTHERACCOUNT")),
      with(with(base, "kind", "character"), "character", "Tavek"),
      with(with(base, "kind", "character"), "character", "Nim"),
  };
  for (const Fields& fields : uploads) {
    auto answer = bodyOf(upload(svc, user.token, fields, kSavedData));
    EXPECT_EQ(answer["duplicate"], false);
  }
  EXPECT_EQ(svc.control("GET", "/control/uploads").size(), 4u);
  // Another service account holding the same file is no duplicate of this one.
  auto other = svc.signedIn("Nim");
  EXPECT_EQ(bodyOf(upload(svc, other.token, base, kSavedData))["duplicate"], false);
}

TEST(Uploads, RefusedUploadsSayWhy) {
  RunningService svc;
  auto user = svc.signedIn();
  const Fields good = wholeFileFields(kSavedData);
  struct Case {
    const char* what;
    Fields fields;
    std::string bytes;
    int status;
  };
  // Each case changes one field of a valid upload and must be refused with 400 and a string error.
  const Case cases[] = {
      {"sha256 of other bytes", with(good, "sha256", sha256Hex("other")), kSavedData, 400},
      {"no kind", without(good, "kind"), kSavedData, 400},
      {"odd kind", with(good, "kind", "guild"), kSavedData, 400},
      {"short account key", with(good, "accountKey", "abc"), kSavedData, 400},
      {"upper-case account key", with(good, "accountKey", std::string(64, 'A')), kSavedData, 400},
      {"character file without character", with(good, "kind", "character"), kSavedData, 400},
      {"account file with character", with(good, "character", "Tavek"), kSavedData, 400},
      {"bad writtenAt", with(good, "writtenAt", "yesterday"), kSavedData, 400},
      {"unknown format", with(good, "format", "delta/9"), kSavedData, 400},
  };
  for (const Case& c : cases) {
    auto result = upload(svc, user.token, c.fields, c.bytes);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, c.status) << c.what;
    EXPECT_TRUE(bodyOf(result)["error"].is_string()) << c.what;
  }

  // A form with no file part and a JSON body in place of a form are both refused with 400.
  auto noFile = svc.http().Post("/api/uploads", RunningService::bearer(user.token),
                                httplib::MultipartFormDataItems{{"kind", "account", "", ""}});
  EXPECT_EQ(noFile->status, 400);
  auto notAForm = svc.http().Post("/api/uploads", RunningService::bearer(user.token), "{}",
                                  "application/json");
  EXPECT_EQ(notAForm->status, 400);

  // One byte over 20 MiB, that is 20,971,521 bytes, is answered 413 with the limit named in the
  // error.
  const std::string large(20 * 1024 * 1024 + 1, 'x');
  auto tooLarge = upload(svc, user.token, wholeFileFields(large), large);
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(tooLarge->status, 413);
  EXPECT_EQ(bodyOf(tooLarge)["error"], "The file is larger than the 20 MB the service accepts.");
  // Nothing refused was kept.
  EXPECT_TRUE(svc.control("GET", "/control/uploads").empty());

  // Exactly 20 * 1024 * 1024 = 20,971,520 bytes is accepted, so the limit is inclusive.
  const std::string largest(20 * 1024 * 1024, 'x');
  EXPECT_EQ(upload(svc, user.token, wholeFileFields(largest), largest)->status, 200);
}

TEST(Uploads, NeedAnApprovedAccountWithTesterOn) {
  RunningService svc;
  auto user = svc.signedIn();
  // With tester switched off for the account, uploads are answered 409 with that message and
  // nothing is stored.
  svc.http().Put("/api/me/tester", RunningService::bearer(user.token), R"({"tester":false})",
                 "application/json");
  auto off = upload(svc, user.token, wholeFileFields(kSavedData), kSavedData);
  ASSERT_TRUE(off);
  EXPECT_EQ(off->status, 409);
  EXPECT_EQ(bodyOf(off), (nlohmann::json{{"error", "Tester is off: recordings are not sent"}}));

  // An unknown token gets 401, and a pending account gets 403 with its standing in the answer.
  EXPECT_EQ(upload(svc, "not-a-token", wholeFileFields(kSavedData), kSavedData)->status, 401);
  auto pending = svc.signedIn("Waiting", "pending");
  auto refused = upload(svc, pending.token, wholeFileFields(kSavedData), kSavedData);
  EXPECT_EQ(refused->status, 403);
  EXPECT_EQ(bodyOf(refused)["account"], "pending");
  EXPECT_TRUE(svc.control("GET", "/control/uploads").empty());
}

TEST(Uploads, AnswersTellWhenTheDataFormatIsNoLongerAccepted) {
  RunningService svc;
  auto user = svc.signedIn();
  // With formatAccepted switched off, an upload is still answered as new; only the flag in the
  // answer changes.
  svc.control("POST", "/control/config", {{"formatAccepted", false}});
  auto answer = bodyOf(upload(svc, user.token, wholeFileFields(kSavedData), kSavedData));
  EXPECT_EQ(answer["formatAccepted"], false);
  EXPECT_EQ(answer["duplicate"], false);
}

TEST(Uploads, CursorIsMissingWhileNothingIsHeld) {
  RunningService svc;
  auto user = svc.signedIn();
  auto headers = RunningService::bearer(user.token);
  auto missing = svc.http().Get(("/api/uploads/cursors?kind=account&accountKey=" +
                                 accountKey()).c_str(), headers);
  // Nothing is held yet, so the cursor answers 404; a bad kind answers 400 and a request without a
  // token answers 401.
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(svc.http().Get("/api/uploads/cursors?kind=guild&accountKey=x", headers)->status, 400);
  EXPECT_EQ(svc.http().Get("/api/uploads/cursors?kind=account&accountKey=x")->status, 401);
}

}  // namespace
}  // namespace quillmark::devservice::testing
