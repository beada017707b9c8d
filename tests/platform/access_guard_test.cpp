/*
 * Tests the access guard against a temporary game folder full of symbolic links. Reads may follow
 * links out of the granted folder, while writes, mkdirs and removals are judged by where the path
 * really lies, except that removing or renaming a link acts on the link itself. Other tests pin
 * the exact refusal messages for paths, URLs, processes and commands, and check that a guard built
 * for another window is refused every command.
 */
#include "platform/access_guard.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "platform/linux/real_path.hpp"
#include "tests/support/temp_dir.hpp"

namespace quillmark {
namespace {

namespace fs = std::filesystem;

// A game folder the player picked, with the links players and addon authors make:
// WTF moved to another disk, an addon folder linked to its author's working copy,
// a link to a file that does not exist yet, and the picked folder's own link.
class AccessGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resolving the temporary folder first makes every path built below real, so the only links in
    // play are the ones this fixture makes.
    base = realPath(temp.path(), FinalLink::Follow);
    game = base + "/game";
    fs::create_directories(game + "/Interface/AddOns/Quillmark");
    fs::create_directories(base + "/disk/WTF/Account");
    fs::create_directories(base + "/dev/MyAddon");
    std::ofstream(base + "/disk/WTF/Account/Quillmark.lua") << "x";
    // WTF really lies under /disk, outside the grant, so its files can be read through the link
    // but not written.
    fs::create_directory_symlink(base + "/disk/WTF", game + "/WTF");
    fs::create_directory_symlink(base + "/dev/MyAddon", game + "/Interface/AddOns/MyAddon");
    // A link whose target does not exist, so writing through it would create a file outside the
    // grant.
    fs::create_symlink(base + "/dev/planted", game + "/Interface/Dangling");
    // A second name for the game folder, itself lying outside the grant.
    fs::create_directory_symlink(game, base + "/game-link");
    // Only the game folder is granted; /disk, /dev and /game-link stay outside.
    folders.add(game);
  }

  testing::TempDir temp;
  std::string base;
  std::string game;
  Capability capability = mainCapability("https://svc.example/", "https://chat.example/invite");
  PersistedScope folders{temp.path() + "/config/granted-folders.json"};
  AccessGuard guard{capability, folders};
};

TEST_F(AccessGuardTest, ReadsFollowLinksWhileWritesMustStayInAWriteGrant) {
  struct Case {
    Command command;
    std::string path;
    bool allowed;
  };
  const Case cases[] = {
      {commands::kReadFile, "/game/WTF/Account/Quillmark.lua", true},
      {commands::kReadDir, "/game/Interface/AddOns/MyAddon", true},
      {commands::kExists, "/game", true},
      {commands::kWriteFile, "/game/Interface/AddOns/Quillmark/Quillmark.toc", true},
      {commands::kMkdir, "/game/Interface/.quillmark-staging/Quillmark/media", true},
      {commands::kRemove, "/game/Interface/AddOns/Quillmark", true},
      // The real path of these lies outside every write grant.
      {commands::kWriteFile, "/game/WTF/Account/Quillmark.lua", false},
      {commands::kWrite, "/game/Interface/AddOns/MyAddon/MyAddon.toc", false},
      {commands::kMkdir, "/game/Interface/AddOns/MyAddon/sub", false},
      {commands::kWriteFile, "/game/Interface/Dangling", false},
      {commands::kRemove, "/game/WTF/Account/Quillmark.lua", false},
      {commands::kRename, "/game/WTF/Account", false},
      // Renaming or removing a link acts on the link, which lies inside.
      {commands::kRemove, "/game/Interface/AddOns/MyAddon", true},
      {commands::kRename, "/game/Interface/AddOns/MyAddon", true},
      {commands::kRemove, "/game/Interface/Dangling", true},
      {commands::kRemove, "/game/WTF", true},
      // Another name of the picked folder is not the folder the user picked.
      {commands::kWriteFile, "/game-link/Interface/AddOns/Quillmark/a.lua", false},
      // Outside the picked folder, and climbing out of it by text.
      {commands::kReadFile, "/disk/WTF/Account/Quillmark.lua", false},
      {commands::kReadFile, "/game/../disk/WTF/Account/Quillmark.lua", false},
      {commands::kWriteFile, "/game/Interface/../../dev/MyAddon/x", false},
  };
  for (const auto& c : cases) {
    // Table paths are relative to the real base, and each failure message names the command and
    // path that went wrong.
    const std::string path = base + c.path;
    if (c.allowed) {
      EXPECT_NO_THROW(guard.checkPath(c.command, path)) << commandName(c.command) << " " << c.path;
    } else {
      EXPECT_THROW(guard.checkPath(c.command, path), PathRefused)
          << commandName(c.command) << " " << c.path;
    }
  }
}

TEST_F(AccessGuardTest, APickedFolderReachedThroughALinkIsGrantedWhereItReallyIs) {
  // Granting through the link grants the game folder's real place, so writes under the link now
  // pass, while WTF, which really lies on /disk, is still refused.
  folders.add(base + "/game-link");
  EXPECT_NO_THROW(guard.checkPath(commands::kWriteFile, base + "/game-link/Interface/a.lua"));
  EXPECT_THROW(guard.checkPath(commands::kWriteFile, base + "/game-link/WTF/Account/x"),
               PathRefused);
}

TEST_F(AccessGuardTest, RefusalsSayWhatWasRefused) {
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const std::string outside = base + "/disk/x";
  // ps with these arguments is allowed, while the same program with -ef is refused below.
  const std::vector<std::string> psArgs = {"-axco", "command"};
  const std::vector<std::string> psOther = {"-ef"};
  // A path refusal's message ends with the refused path, so its case holds only the prefix and the
  // check appends outside; other refusals must match whole.
  const Case cases[] = {
      {[&] { guard.checkPath(commands::kRemove, outside); }, "forbidden path: "},
      {[&] { guard.checkUrl(commands::kFetch, "https://evil.example/api/me"); },
       "forbidden url: https://evil.example/api/me"},
      {[&] { guard.checkUrl(commands::kOpenUrl, "https://svc.example/"); },
       "forbidden url: https://svc.example/"},
      {[&] { guard.checkProcess("ps", psOther); }, "forbidden command: ps"},
      {[&] { guard.checkCommand({HostService::Dialog, "message"}); },
       "command dialog.message is not allowed"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "not refused: " << c.message;
    } catch (const PathRefused& error) {
      EXPECT_EQ(error.what(), std::string(c.message) + outside);
    } catch (const AccessRefused& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // fetch may reach the service address and openUrl the invite, while openUrl of the service
  // address is refused above.
  EXPECT_NO_THROW(guard.checkUrl(commands::kFetch, "https://svc.example/api/me"));
  EXPECT_NO_THROW(guard.checkUrl(commands::kOpenUrl, "https://chat.example/invite"));
  // A granted process check hands back the program to run, and a granted command its scope.
  EXPECT_EQ(guard.checkProcess("ps", psArgs).program, "ps");
  EXPECT_EQ(guard.checkCommand(commands::kUnwatch).scope, 0);
}

TEST_F(AccessGuardTest, AnotherWindowIsGrantedNothing) {
  // A guard for a window named other, over the same capability and folders, is refused by command
  // name even for a path inside the grant and a URL the main window may fetch.
  AccessGuard other(capability, folders, "other");
  auto refusalOf = [](const std::function<void()>& call) -> std::string {
    try {
      call();
    } catch (const AccessRefused& error) {
      return error.what();
    }
    return "granted";
  };
  EXPECT_EQ(refusalOf([&] { other.checkCommand(commands::kUnwatch); }), "command file.unwatch is not allowed");
  EXPECT_EQ(refusalOf([&] { other.checkPath(commands::kReadFile, game + "/Interface"); }),
            "command file.readFile is not allowed");
  EXPECT_EQ(refusalOf([&] { other.checkUrl(commands::kFetch, "https://svc.example/api/me"); }),
            "command http.fetch is not allowed");
}

}  // namespace
}  // namespace quillmark
