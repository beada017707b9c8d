#include "platform/persisted_scope.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "tests/support/file_contents.hpp"
#include "tests/support/temp_dir.hpp"

namespace quillmark {
namespace {

using testing::readAll;

namespace fs = std::filesystem;

using Folders = std::vector<std::string>;

TEST(PersistedScope, FoldersAddedAreRestoredAtTheNextStart) {
  testing::TempDir temp;
  const std::string file = temp.path() + "/io.example.recorder/granted-folders.json";
  {
    PersistedScope scope(file);
    EXPECT_EQ(scope.folders(), Folders{});
    EXPECT_FALSE(scope.problem());
    scope.add("/games/World of Warcraft/_retail_");
    scope.add("/games/other");
    scope.add("/games/World of Warcraft/_retail_");
  }
  PersistedScope restored(file);
  EXPECT_EQ(restored.folders(), (Folders{"/games/World of Warcraft/_retail_", "/games/other"}));
  EXPECT_FALSE(restored.problem());
}

TEST(PersistedScope, ADamagedFileIsKeptAsideAndTheScopeStartsEmpty) {
  const std::string cases[] = {
      "{\"folders\": [\"/games/a\"",
      "[\"/games/a\"]",
      "{\"folders\": [3]}",
      "{\"folders\": [\"games/relative\"]}",
      "{\"folders\": [\"/games/a/../../etc\"]}",
      "{\"other\": []}",
  };
  for (const std::string& damaged : cases) {
    testing::TempDir temp;
    const std::string file = temp.path() + "/granted-folders.json";
    std::ofstream(file) << damaged;

    PersistedScope scope(file);
    EXPECT_EQ(scope.folders(), Folders{}) << damaged;
    ASSERT_TRUE(scope.problem()) << damaged;
    EXPECT_NE(scope.problem()->find(file), std::string::npos) << *scope.problem();
    EXPECT_EQ(readAll(file + ".damaged"), damaged);

    scope.add("/games/b");
    EXPECT_EQ(PersistedScope(file).folders(), Folders{"/games/b"}) << damaged;
    EXPECT_EQ(readAll(file + ".damaged"), damaged);
  }
}

TEST(PersistedScope, OnlyCleanAbsoluteFoldersCanBeGranted) {
  testing::TempDir temp;
  const std::string file = temp.path() + "/granted-folders.json";
  PersistedScope scope(file);
  for (const char* folder : {"", "games/relative", "/games/a/../b", "/games/a/", "/games//a"}) {
    EXPECT_THROW(scope.add(folder), std::invalid_argument) << folder;
  }
  EXPECT_THROW(scope.add("/games/\xff"), std::invalid_argument);
  EXPECT_EQ(scope.folders(), Folders{});
  EXPECT_FALSE(fs::exists(file));
}

TEST(PersistedScope, AFolderIsNotGrantedWhenItCannotBeKept) {
  testing::TempDir temp;
  std::ofstream(temp.path() + "/plain") << "x";  // a file where the folder should be
  PersistedScope scope(temp.path() + "/plain/granted-folders.json");
  EXPECT_THROW(scope.add("/games/a"), std::system_error);
  EXPECT_EQ(scope.folders(), Folders{});
}

TEST(PersistedScope, EachFolderKeepsWhereItReallyWasWhenGranted) {
  testing::TempDir temp;
  const std::string base = fs::canonical(temp.path()).string();
  const std::string file = base + "/config/granted-folders.json";
  fs::create_directories(base + "/disk/game");
  fs::create_directory_symlink(base + "/disk/game", base + "/game");
  {
    PersistedScope scope(file);
    scope.add(base + "/game");
    EXPECT_EQ(scope.folders(), Folders{base + "/game"});
    EXPECT_EQ(scope.realFolders(), Folders{base + "/disk/game"});
  }
  // Whatever the link points at by the next start.
  fs::remove(base + "/game");
  fs::create_directory_symlink(base + "/config", base + "/game");
  EXPECT_EQ(PersistedScope(file).realFolders(), Folders{base + "/disk/game"});

  // A file of bare paths, as written before the real places were kept: they are
  // looked up once, at the start.
  std::ofstream(file) << "{\"folders\": [\"" << base << "/game\"]}";
  PersistedScope bare(file);
  EXPECT_FALSE(bare.problem());
  EXPECT_EQ(bare.folders(), Folders{base + "/game"});
  EXPECT_EQ(bare.realFolders(), Folders{base + "/config"});

  std::ofstream(file) << "{\"folders\": [{\"folder\": \"/games/a\", \"real\": \"games/a\"}]}";
  EXPECT_TRUE(PersistedScope(file).problem());
}

}  // namespace
}  // namespace quillmark
