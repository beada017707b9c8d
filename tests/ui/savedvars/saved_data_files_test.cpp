/*
 * Tests how files below a game folder are recognised as saved-data files, how an account is keyed,
 * the game-number check, and findSavedDataFiles, the asynchronous walk that lists these files. The
 * walk runs on a VirtualLoop through runTask, over a FakeFileSystem that records each call and can
 * fail a chosen operation on a chosen path. This lets tests check which paths were probed and how
 * a failure propagates.
 */
#include "ui/savedvars/saved_data_files.hpp"

#include "tests/support/failure_of.hpp"
#include "tests/support/fake_file_system.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/text/coding.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::FakeFileSystem;
using testing::FsOp;
using testing::VirtualLoop;
using testing::runTask;

// A file is recognised only at game/WTF/Account/<account>/SavedVariables/<name> or
// game/WTF/Account/<account>/<realm>/<character>/SavedVariables/<name>. Folder names match in any
// case and the game prefix ignores case and slash direction, but the file name must match exactly:
// quillmark.lua is refused. A file under the legacy name is marked legacy.
TEST(ClassifySavedDataFile, RecognisesAccountAndCharacterFiles) {
  const std::string game = "/games/wow/_classic_era_";
  struct Case {
    std::string path;
    std::optional<SavedDataFile> expected;
  };
  // Builds the expected fields in order: path, kind, account, realm, character, legacy.
  auto account = [](std::string path, std::string name, bool legacy = false) {
    return SavedDataFile{std::move(path), "account", std::move(name), std::nullopt, std::nullopt, legacy};
  };
  auto character = [](std::string path, std::string acc, std::string realm, std::string who) {
    return SavedDataFile{std::move(path), "character", std::move(acc), std::move(realm), std::move(who), false};
  };
  const std::string a = game + "/WTF/Account/A/SavedVariables/Quillmark.lua";
  const std::string lower = game + "/wtf/account/A/savedvariables/Quillmark.lua";
  const std::string legacy = game + "/WTF/Account/A/SavedVariables/Fernwright.lua";
  const std::string ch = game + "/WTF/Account/A/Realm/Char/SavedVariables/Quillmark.lua";
  const std::string otherCase = "/GAMES/wow\\_CLASSIC_ERA_/WTF/Account/A/SavedVariables/Quillmark.lua";
  const Case cases[] = {
      {a, account(a, "A")},
      {lower, account(lower, "A")},
      {legacy, account(legacy, "A", true)},
      {ch, character(ch, "A", "Realm", "Char")},
      {otherCase, account(otherCase, "A")},
      {game + "/WTF/Account/A/SavedVariables/quillmark.lua", std::nullopt},
      {game + "/WTF/Account/SavedVariables/Quillmark.lua", std::nullopt},
      {game + "/WTF/Account/A/Realm/SavedVariables/Quillmark.lua", std::nullopt},
      {game + "/WTF/Account/A/Realm/Char/X/SavedVariables/Quillmark.lua", std::nullopt},
      {game + "/WTF/Account/A/Realm/Char/Other/Quillmark.lua", std::nullopt},
      {game + "/Interface/Account/A/SavedVariables/Quillmark.lua", std::nullopt},
      {"/games/wow/_retail_/WTF/Account/A/SavedVariables/Quillmark.lua", std::nullopt},
      {"/games/wow/WTF/Account/A/SavedVariables/Quillmark.lua", std::nullopt},
      {game, std::nullopt},
  };
  // The path is printed with any failure, so a failing case can be identified.
  for (const auto& c : cases) EXPECT_EQ(classifySavedDataFile(game, c.path), c.expected) << c.path;
}

// The drive letter and folder names differ in case, and the game folder uses backslashes while the
// file path uses slashes; they still match.
TEST(ClassifySavedDataFile, WindowsPathsWithDriveAndCase) {
  auto file = classifySavedDataFile("C:\\Games\\World of Warcraft\\_classic_era_",
                                    "c:/games/WORLD OF WARCRAFT/_classic_era_/WTF/Account/"
                                    "ACC#1/Stormrage/Tavek/SavedVariables/Quillmark.lua");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, "character");
  EXPECT_EQ(file->account, "ACC#1");
  EXPECT_EQ(file->realm, "Stormrage");
  EXPECT_EQ(file->character, "Tavek");
}

// The key is the SHA-256 hex of the account name exactly as written, so names differing only in
// case get different keys.
TEST(AccountKey, HashesTheNameAsWritten) {
  SavedDataFile file{"p", "account", "Acc", {}, {}, false};
  EXPECT_EQ(accountKey(file), sha256Hex("Acc"));
  file.account = "acc";
  EXPECT_NE(accountKey(file), sha256Hex("Acc"));
}

// Only game 18 passes with nullopt; any other number, 18.5 included, yields a reason that quotes
// the number as given.
TEST(OtherGameReason, OnlyForeverPasses) {
  EXPECT_EQ(otherGameReason(18), std::nullopt);
  EXPECT_EQ(otherGameReason(2), "written by game 2, not WoW: Forever (18)");
  EXPECT_EQ(otherGameReason(18.5), "written by game 18.5, not WoW: Forever (18)");
}

class FindSavedDataFiles : public ::testing::Test {
 protected:
  const std::string game = "/wow/_classic_era_";
  // Builds the SavedVariables folder path for an account, or for account/realm/character when
  // below names one.
  std::string sv(const std::string& below) { return game + "/WTF/Account/" + below + "/SavedVariables/"; }
  // Runs the walk to completion and keeps only the paths, in the order returned.
  std::vector<std::string> found() {
    std::vector<std::string> paths;
    for (const auto& file : runTask(loop, findSavedDataFiles(fs, game))) paths.push_back(file.path);
    return paths;
  }

  VirtualLoop loop;
  FakeFileSystem fs;
};

TEST_F(FindSavedDataFiles, ListsAccountThenCharactersRealmByRealm) {
  fs.addFile(sv("B/R2/C3") + "Quillmark.lua", "");
  fs.addFile(sv("A/R1/C1") + "Quillmark.lua", "");
  fs.addFile(sv("A") + "Quillmark.lua", "");
  fs.addFile(sv("A/R2/C2") + "Fernwright.lua", "");
  fs.addFile(sv("A/R1/C9") + "Other.lua", "");
  fs.addFile(sv("B") + "Quillmark.lua", "");
  EXPECT_EQ(found(), (std::vector<std::string>{
                         sv("B") + "Quillmark.lua", sv("B/R2/C3") + "Quillmark.lua",
                         sv("A") + "Quillmark.lua", sv("A/R1/C1") + "Quillmark.lua",
                         sv("A/R2/C2") + "Fernwright.lua"}));
}

// Once the current name exists, the legacy path is never touched by any call.
TEST_F(FindSavedDataFiles, CurrentNameWinsAndTheOtherIsNotTested) {
  fs.addFile(sv("A") + "Quillmark.lua", "");
  fs.addFile(sv("A") + "Fernwright.lua", "");
  auto files = runTask(loop, findSavedDataFiles(fs, game));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(files[0].legacy);
  for (const auto& call : fs.calls()) EXPECT_NE(call.path, sv("A") + "Fernwright.lua");
}

// A folder named SavedVariables directly under Account is not taken for an account, plain files
// are not walked as folders, and only a SavedVariables folder spelt exactly that way is probed.
TEST_F(FindSavedDataFiles, SkipsSavedVariablesAsAccountOrRealmAndFilesAsFolders) {
  fs.addFile(game + "/WTF/Account/SavedVariables/Quillmark.lua", "");
  fs.addFile(game + "/WTF/Account/A/savedvariables/Quillmark.lua", "");
  fs.addFile(game + "/WTF/Account/A/config-cache.wtf", "");
  fs.addFile(game + "/WTF/Account/notes.txt", "");
  EXPECT_EQ(found(), (std::vector<std::string>{}));  // the account file is under "SavedVariables"
}

// The linked account folder is followed, but its files are reported under the linked path. A
// folder that cannot be listed counts as empty rather than as an error; when the Account folder
// itself cannot be listed, the walk finds nothing.
TEST_F(FindSavedDataFiles, FollowsLinkedFoldersAndTreatsUnlistableAsEmpty) {
  fs.addFile("/elsewhere/A/SavedVariables/Quillmark.lua", "");
  fs.addLink(game + "/WTF/Account/A", "/elsewhere/A");
  fs.addFile(sv("B/R/C") + "Quillmark.lua", "");
  fs.fail(FsOp::ReadDir, game + "/WTF/Account/B", "permission denied");
  EXPECT_EQ(found(), (std::vector<std::string>{sv("A") + "Quillmark.lua"}));
  fs.fail(FsOp::ReadDir, game + "/WTF/Account", "permission denied");
  EXPECT_EQ(found(), (std::vector<std::string>{}));
}

// Unlike a listing failure, a failed existence test fails the whole task, with the file system's
// message.
TEST_F(FindSavedDataFiles, AFailedExistenceTestEndsTheWalk) {
  fs.addFile(sv("A") + "Quillmark.lua", "");
  fs.fail(FsOp::Exists, sv("A") + "Quillmark.lua", "disk gone");
  EXPECT_EQ(testing::failureOf([&] { runTask(loop, findSavedDataFiles(fs, game)); }), "disk gone");
}

}  // namespace
}  // namespace quillmark
