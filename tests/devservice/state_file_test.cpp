/*
 * Checks that the service keeps its state in state.json in the folder it is given. A service
 * changes state through control and API routes and is destroyed, and a second service on the same
 * folder must show the same accounts, tokens, settings, releases, held uploads and cursors, with
 * ids going on rather than restarting. Tokens must not appear in the file as given, and a file
 * that does not hold the service's state makes the constructor throw.
 */
#include "platform/file_service.hpp"
#include "platform/linux/atomic_file.hpp"
#include "tests/devservice/testing/event_reader.hpp"
#include "tests/devservice/testing/upload_request.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/savedvars/canonical_json.hpp"
#include "ui/savedvars/delta.hpp"
#include "ui/savedvars/reader.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace quillmark::devservice::testing {
namespace {

TEST(StateFile, RestartedServiceKeepsAccountsTokensSettingsAndReleases) {
  quillmark::testing::TempDir folder;
  RunningService::SignedIn user;
  std::string lastId;
  {
    RunningService svc({folder.path()});
    user = svc.signedIn("Tavek");
    auto pending = svc.signedIn("Waiting", "pending");
    svc.control("POST", "/control/config", {{"deviceInterval", 2}});
    svc.control("POST", "/control/addon/release", {{"version", "1.4.0"}, {"world", false}});
    svc.control("POST", "/control/app/release", {{"version", "0.3.0"}});
    // The tester flag is changed so that its survival can be checked after restart.
    svc.http().Put("/api/me/tester", RunningService::bearer(user.token), R"({"tester":false})",
                   "application/json");
    // Kept so event ids after the restart can be shown to go past it.
    lastId = std::to_string(svc.control("GET", "/control/state")["lastEventId"].get<int>());
  }
  // No token is written down as it is.
  EXPECT_EQ(files::readFile(folder.path() + "/state.json").find(user.token), std::string::npos);

  RunningService svc({folder.path()});
  auto me = bodyOf(svc.http().Get("/api/me", RunningService::bearer(user.token)));
  EXPECT_EQ(me["name"], "Tavek");
  EXPECT_EQ(me["tester"], false);
  auto state = svc.control("GET", "/control/state");
  // Both accounts come back in order, the pending one second.
  EXPECT_EQ(state["accounts"].size(), 2u);
  EXPECT_EQ(state["accounts"][1]["standing"], "pending");
  EXPECT_EQ(state["config"]["deviceInterval"], 2);
  EXPECT_EQ(bodyOf(svc.http().Get("/api/addon/latest"))["version"], "1.4.0");
  EXPECT_EQ(bodyOf(svc.http().Get("/api/app/updater.json"))["version"], "0.3.0");
  // New accounts do not take the ids of old ones, and event ids go on.
  EXPECT_NE(svc.signedIn("Nim").account, user.account);
  EventReader stream(svc.service().port(), "/api/events/app", RunningService::bearer(user.token));
  ASSERT_EQ(stream.status(), 200);
  svc.control("POST", "/control/addon/release", {{"version", "1.5.0"}});
  ASSERT_TRUE(stream.waitFor("1.5.0"));
  std::smatch id;
  std::string text = stream.text();
  // Takes the first id: line of the stream's text.
  ASSERT_TRUE(std::regex_search(text, id, std::regex("id: ([0-9]+)")));
  EXPECT_GT(std::stoull(id[1]), std::stoull(lastId));
}

TEST(StateFile, HeldUploadsComeBackExactlySoOldCursorsStillFit) {
  quillmark::testing::TempDir folder;
  // Numbers and texts that a careless copy would change.
  const std::string file = R"(QuillmarkDB = {
  ["tiny"] = 0.1, ["huge"] = 1e21, ["text"] = "a\t\"b\" \195\169",
  ["log"] = { 1, 2, 3, 4, 5 },
  ["deep"] = { ["a"] = { ["b"] = { ["c"] = { 1 } } } },
}
QuillmarkChar = { true, false }
)";
  // Adds one entry to the log, shrinks deep and drops the other keys, so the delta has changes of
  // each kind.
  const std::string next = R"(QuillmarkDB = {
  ["tiny"] = 0.1, ["huge"] = 1e21, ["log"] = { 1, 2, 3, 4, 5, 6 }, ["deep"] = { ["a"] = 1 },
}
)";
  RunningService::SignedIn user;
  nlohmann::json cursor;
  // Captures user by reference, so it sees the account signed in inside the scope below.
  auto cursorOf = [&](RunningService& svc) {
    return bodyOf(
        svc.http().Get(("/api/uploads/cursors?kind=account&accountKey=" + accountKey()).c_str(),
                       RunningService::bearer(user.token)));
  };
  {
    RunningService svc({folder.path()});
    user = svc.signedIn();
    ASSERT_EQ(upload(svc, user.token, wholeFileFields(file), file)->status, 200);
    cursor = cursorOf(svc);
    ASSERT_EQ(cursor["format"], "delta/1");
  }
  RunningService svc({folder.path()});
  // An identical cursor after restart shows the held upload came back unchanged.
  EXPECT_EQ(cursorOf(svc), cursor);
  // The delta is built against the old cursor and accepted only if the restored content still
  // matches it.
  auto answer = uploadDelta(svc, user.token,
                            buildDelta(parseSavedVariables(next), cursor, "account").text);
  ASSERT_EQ(answer->status, 200) << answer->body;
  auto held = svc.http().Get(("/control/uploads/content?account=" + user.account +
                              "&accountKey=" + accountKey() + "&kind=account").c_str());
  // The held content must equal the canonical form of the new file after the delta.
  EXPECT_EQ(held->body, canonicalJson(parseSavedVariables(next)));
}

TEST(StateFile, FileThatIsNotTheServicesIsRefused) {
  quillmark::testing::TempDir folder;
  // Text that is not JSON, JSON that is not an object, and an object of the wrong shape.
  for (const char* content : {"not json", "[]", R"({"accounts":{"accounts":[{"id":1}]}})"}) {
    writeFileAtomically(folder.path() + "/state.json", content);
    // DevService is built directly, since construction alone must reject the file.
    EXPECT_THROW(DevService({folder.path()}), std::runtime_error) << content;
  }
}

}  // namespace
}  // namespace quillmark::devservice::testing
