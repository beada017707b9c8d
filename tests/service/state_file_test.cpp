/*
 * Checks that the service's state file in its folder outlives a restart: a first service fills in
 * accounts, config, releases, an upload and a setting, and a second one started on the same folder
 * must show them all. A second test checks that files not in the service's layout stop the service
 * from starting.
 */
#include "platform/linux/atomic_file.hpp"
#include "tests/service/file_bytes.hpp"
#include "tests/service/testing/event_reader.hpp"
#include "tests/service/testing/running_service.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/core/hash.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace quillmark::devservice::testing {
namespace {

TEST(StateFile, RestartedServiceKeepsAccountsTokensReleasesAndUploads) {
  quillmark::testing::TempDir folder;
  const std::string file = "QuillmarkDB = {}\n";
  RunningService::SignedIn user;
  std::string lastId;
  {
    RunningService svc({folder.path()});
    user = svc.signedIn("Tavek");
    auto pending = svc.signedIn("Waiting", "pending");
    svc.control("POST", "/control/config", {{"deviceInterval", 2}});
    svc.control("POST", "/control/addon/release", {{"version", "1.4.0"}, {"world", false}});
    svc.control("POST", "/control/app/release", {{"version", "0.3.0"}});
    // The sha256 part is the real hash of the file part, so the upload is accepted.
    httplib::MultipartFormDataItems items = {{"file", file, "Quillmark.lua", "text/plain"},
                                             {"kind", "account", "", ""},
                                             {"sha256", sha256Hex(file), "", ""},
                                             {"writtenAt", "2026-12-15T19:23:08.123Z", "", ""},
                                             {"accountKey", sha256Hex("WOWACCOUNT"), "", ""}};
    ASSERT_EQ(svc.http().Post("/api/uploads", RunningService::bearer(user.token), items)->status,
              200);
    svc.http().Put("/api/me/tester", RunningService::bearer(user.token), R"({"tester":false})",
                   "application/json");
    // The last event id before the restart, to show that later ids go on from it.
    lastId = std::to_string(svc.control("GET", "/control/state")["lastEventId"].get<int>());
  }
  // No token is written down as it is.
  EXPECT_EQ(readFileBytes(folder.path() + "/state.json").find(user.token), std::string::npos);

  RunningService svc({folder.path()});
  auto me = bodyOf(svc.http().Get("/api/me", RunningService::bearer(user.token)));
  EXPECT_EQ(me["name"], "Tavek");
  EXPECT_EQ(me["tester"], false);
  auto state = svc.control("GET", "/control/state");
  EXPECT_EQ(state["accounts"].size(), 2u);
  // The second account, the pending one, keeps its standing and its place after the first.
  EXPECT_EQ(state["accounts"][1]["standing"], "pending");
  EXPECT_EQ(state["config"]["deviceInterval"], 2);
  EXPECT_EQ(bodyOf(svc.http().Get("/api/addon/latest"))["version"], "1.4.0");
  EXPECT_EQ(bodyOf(svc.http().Get("/api/app/updater.json"))["version"], "0.3.0");
  EXPECT_EQ(svc.control("GET", "/control/uploads")[0]["fileSha256"], sha256Hex(file));
  // New accounts do not take the ids of old ones, and event ids go on.
  EXPECT_NE(svc.signedIn("Nim").account, user.account);
  EventReader stream(svc.service().port(), "/api/events/app", RunningService::bearer(user.token));
  ASSERT_EQ(stream.status(), 200);
  svc.control("POST", "/control/addon/release", {{"version", "1.5.0"}});
  ASSERT_TRUE(stream.waitFor("1.5.0"));
  std::smatch id;
  std::string text = stream.text();
  // The event sent for the new release carries an id line; its number must exceed the one saved
  // before the restart.
  ASSERT_TRUE(std::regex_search(text, id, std::regex("id: ([0-9]+)")));
  EXPECT_GT(std::stoull(id[1]), std::stoull(lastId));
}

TEST(StateFile, FileThatIsNotTheServicesIsRefused) {
  quillmark::testing::TempDir folder;
  // Text that is not JSON, a JSON array, and an object with a layout unlike the service's; each
  // one is written in turn over the same file.
  for (const char* content : {"not json", "[]", R"({"accounts":{"accounts":[{"id":1}]}})"}) {
    writeFileAtomically(folder.path() + "/state.json", content);
    EXPECT_THROW(DevService({folder.path()}), std::runtime_error) << content;
  }
}

}  // namespace
}  // namespace quillmark::devservice::testing
