/*
 * Checks uploads of addon saved-variable files to the development service, both as whole files and
 * as deltas against a cursor that the service hands out. buildDelta builds a delta from the parsed
 * file and the cursor. The service applies it only when it fits the content it holds, and stores
 * the result as canonical JSON, which held() reads back. Content the service already holds is
 * answered as a duplicate whatever its layout. The fixture gives each test its own service and
 * signed-in user; cursor and held read the account-kind slot under accountKey().
 */
#include "tests/devservice/testing/upload_request.hpp"
#include "ui/savedvars/canonical_json.hpp"
#include "ui/savedvars/delta.hpp"
#include "ui/savedvars/reader.hpp"

#include <gtest/gtest.h>

namespace quillmark::devservice::testing {
namespace {

// An account file as the addon writes it: settings, one character with a
// session log, and a second root.
const std::string kBefore = R"(
QuillmarkDB = {
	["version"] = 3,
	["settings"] = {
		["minimap"] = true,
		["scale"] = 1.25,
	},
	["characters"] = {
		["Tavek-Stormreach"] = {
			["level"] = 12,
			["pos"] = { 10, 20 },
			["old"] = "gone soon",
			["sessions"] = {
				{ ["start"] = 1765800000, ["zone"] = "Elwynn Forest" },
				{ ["start"] = 1765803600, ["zone"] = "Westfall" },
				{ ["start"] = 1765807200, ["zone"] = "Redridge Mountains" },
				{ ["start"] = 1765810800, ["zone"] = "Duskwood" },
				{ ["start"] = 1765814400, ["zone"] = "Duskwood" },
			},
		},
	},
}
QuillmarkLegacy = { ["note"] = "removed later" }
)";

// The next play session: the oldest session has rotated out and two are new,
// the level and position changed, a key and a root went, a root came.
const std::string kAfter = R"(
QuillmarkDB = {
	["version"] = 3,
	["settings"] = {
		["scale"] = 1.25,
		["minimap"] = true,
	},
	["characters"] = {
		["Tavek-Stormreach"] = {
			["level"] = 13,
			["pos"] = { 10, 25 },
			["sessions"] = {
				{ ["start"] = 1765803600, ["zone"] = "Westfall" },
				{ ["start"] = 1765807200, ["zone"] = "Redridge Mountains" },
				{ ["start"] = 1765810800, ["zone"] = "Duskwood" },
				{ ["start"] = 1765814400, ["zone"] = "Duskwood" },
				{ ["start"] = 1765818000, ["zone"] = "Stranglethorn Vale" },
				{ ["start"] = 1765821600, ["zone"] = "Stranglethorn Vale", ["note"] = "é\t\"x\"" },
			},
		},
	},
}
QuillmarkNews = { 1, 2 }
)";

class DeltaUploads : public ::testing::Test {
 protected:
  // Returns null JSON when the request fails or the service answers anything but 200, as it does
  // when the held file could not be read.
  nlohmann::json cursor() {
    auto result = svc.http().Get(
        ("/api/uploads/cursors?kind=account&accountKey=" + accountKey()).c_str(),
        RunningService::bearer(user.token));
    return result && result->status == 200 ? bodyOf(result) : nlohmann::json();
  }

  // Reads the stored content through the control route; any failure gives an empty string, so an
  // empty result also means nothing readable is held.
  std::string held() {
    auto result = svc.http().Get(("/control/uploads/content?account=" + user.account +
                                  "&accountKey=" + accountKey() + "&kind=account")
                                     .c_str());
    return result && result->status == 200 ? result->body : "";
  }

  // Sends the bytes as a whole-file upload and returns the service's JSON answer, whose duplicate
  // member the tests check.
  nlohmann::json uploadWhole(const std::string& bytes) {
    return bodyOf(upload(svc, user.token, wholeFileFields(bytes), bytes));
  }

  // svc is declared before user, so the service already exists when user's initializer signs in.
  RunningService svc;
  RunningService::SignedIn user = svc.signedIn();
};

TEST_F(DeltaUploads, DeltaBuiltAgainstTheCursorGivesTheFilesContent) {
  uploadWhole(kBefore);
  nlohmann::json before = cursor();
  ASSERT_EQ(before["format"], "delta/1");
  // content is a hash of the parsed file, not of its bytes.
  EXPECT_EQ(before["content"], contentHash(parseSavedVariables(kBefore)));
  // The cursor uses each kind of node.
  const auto& tavek =
      before["roots"]["QuillmarkDB"]["kids"]["characters"]["kids"]["Tavek-Stormreach"];
  // The sessions array is described as a log of 5 entries, and pos by a hash string.
  EXPECT_EQ(tavek["kids"]["sessions"]["log"]["n"], 5);
  EXPECT_TRUE(tavek["kids"]["pos"]["h"].is_string());

  const RootMap after = parseSavedVariables(kAfter);
  // The delta is built from the new state and the cursor alone, without the old file.
  DeltaResult delta = buildDelta(after, before, "account");
  ASSERT_FALSE(delta.unchanged);
  // The log node drops one old entry and adds the new ones, instead of resending all six sessions.
  EXPECT_NE(delta.text.find(R"("sessions":{"log":{"n":5,"drop":1,"add":[)"), std::string::npos);
  // QuillmarkLegacy is gone from kAfter, so the delta lists it as a deleted root.
  EXPECT_NE(delta.text.find(R"("delRoots":["QuillmarkLegacy"])"), std::string::npos);
  EXPECT_LT(delta.text.size(), kAfter.size());

  auto answer = uploadDelta(svc, user.token, delta.text);
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200) << answer->body;
  EXPECT_EQ(bodyOf(answer)["duplicate"], false);
  // The held content equals the canonical JSON of kAfter, so applying the delta rebuilt the whole
  // new state.
  EXPECT_EQ(held(), canonicalJson(after));

  // The next cursor describes the new state, under a new base.
  nlohmann::json next = cursor();
  EXPECT_EQ(next["content"], contentHash(after));
  // Each accepted change gets a new base, which is how a delta built on an older cursor can be
  // recognised later.
  EXPECT_NE(next["base"], before["base"]);
  EXPECT_TRUE(buildDelta(after, next, "account").unchanged);
}

TEST_F(DeltaUploads, DeltasThatDoNotFitAreRefusedAndChangeNothing) {
  uploadWhole(kBefore);
  nlohmann::json stale = cursor();
  // Built against the kBefore cursor but sent only after another state has replaced kBefore.
  std::string staleDelta = buildDelta(parseSavedVariables(kAfter), stale, "account").text;
  // Another computer sent a newer state meanwhile.
  const std::string other = "QuillmarkDB = { [\"version\"] = 4 }\n";
  uploadWhole(other);
  const std::string heldBefore = held();

  nlohmann::json fresh = cursor();
  nlohmann::json wrongContent =
      nlohmann::json::parse(buildDelta(parseSavedVariables(kAfter), fresh, "account").text);
  // The delta fits the fresh cursor but announces the content hash of kBefore.
  wrongContent["content"] = contentHash(parseSavedVariables(kBefore));
  struct Case {
    const char* what;
    std::string document;
    std::string kind;
    int status;
  };
  // Each document must be refused without changing what is held: a stale base, a wrong content
  // hash, a delta built for the character kind sent as account, a Lua file sent as a delta, and an
  // unknown format. Only the non-JSON body gives 400; the others give 422.
  const Case cases[] = {
      {"built against an older state", staleDelta, "account", 422},
      {"announcing other content", wrongContent.dump(), "account", 422},
      {"for the other kind", buildDelta(parseSavedVariables(kAfter), fresh, "character").text,
       "account", 422},
      {"not JSON", kAfter, "account", 400},
      {"another format", R"({"format":"other","version":1})", "account", 422},
  };
  for (const Case& c : cases) {
    auto answer = uploadDelta(svc, user.token, c.document, c.kind);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, c.status) << c.what;
    EXPECT_TRUE(bodyOf(answer)["error"].is_string()) << c.what;
    EXPECT_EQ(held(), heldBefore) << c.what;
  }
  // A delta for a slot that holds nothing has nothing to apply to.
  auto nothing = upload(svc, user.token,
                        with(deltaFields(staleDelta), "accountKey", std::string(64, 'b')),
                        staleDelta, "Quillmark.delta.json");
  // A 64-character key of b's names a slot that holds nothing, so even a well-formed delta gets
  // 422.
  EXPECT_EQ(nothing->status, 422);
  // The whole file that the program sends next is taken.
  EXPECT_EQ(uploadWhole(kAfter)["duplicate"], false);
  EXPECT_EQ(held(), canonicalJson(parseSavedVariables(kAfter)));
}

TEST_F(DeltaUploads, ContentAlreadyHeldIsADuplicateWhateverItsLayout) {
  uploadWhole(kBefore);
  nlohmann::json before = cursor();
  // The same content written in another order, with comments and other spacing.
  const std::string relaid = R"(QuillmarkLegacy={note="removed later"} -- the old root
QuillmarkDB={characters={["Tavek-Stormreach"]={sessions={{zone="Elwynn Forest",start=1765800000},
{start=1765803600,zone="Westfall"},{start=1765807200,zone="Redridge Mountains"},
{start=1765810800,zone="Duskwood"},{start=1765814400,zone="Duskwood"}},old="gone soon",
pos={10,20},level=12}},settings={scale=1.25,minimap=true},version=3})";
  // Only the parsed content decides a duplicate, so this text with bare keys, a comment and
  // another order is not stored again.
  EXPECT_EQ(uploadWhole(relaid)["duplicate"], true);
  // A delta that changes nothing, sent anyway.
  DeltaResult same = buildDelta(parseSavedVariables(kBefore), before, "account");
  ASSERT_TRUE(same.unchanged);
  // An unchanged delta is still accepted and answered as a duplicate, and the cursor does not
  // move.
  EXPECT_EQ(bodyOf(uploadDelta(svc, user.token, same.text))["duplicate"], true);
  EXPECT_EQ(cursor(), before);
}

TEST_F(DeltaUploads, UnreadableFileIsTakenButGivesNoCursor) {
  uploadWhole(kBefore);
  // The table is never closed, so this file does not parse.
  const std::string broken = "QuillmarkDB = { [\"level\"] = 12,\n";
  // The unreadable file counts as new and replaces the readable one, leaving no cursor and no held
  // JSON.
  EXPECT_EQ(uploadWhole(broken)["duplicate"], false);
  EXPECT_TRUE(cursor().is_null());
  EXPECT_EQ(held(), "");
  // Although the broken file cannot be parsed, sending the same bytes again still counts as a
  // duplicate.
  EXPECT_EQ(uploadWhole(broken)["duplicate"], true);
  // kBefore is no longer the held content, so sending it again counts as new and brings the cursor
  // back.
  EXPECT_EQ(uploadWhole(kBefore)["duplicate"], false);
  EXPECT_EQ(cursor()["content"], contentHash(parseSavedVariables(kBefore)));
}

}  // namespace
}  // namespace quillmark::devservice::testing
