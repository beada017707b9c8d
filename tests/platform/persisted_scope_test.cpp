/*
 * Tests PersistedScope, which keeps the folders a user granted in a JSON file and reads them back
 * at the next start. The constructor reads the file. A damaged file is moved aside under a
 * `.damaged` name, and the scope then starts empty, with `problem()` naming the file and the same
 * text written to stderr. A file that cannot be read is left in place, and `add()` then throws
 * rather than write over it. `add()` checks the folder, saves it, and keeps where it really
 * pointed, which `realFolders()` returns.
 */
#include "platform/persisted_scope.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <system_error>

#include "platform/state_file.hpp"
#include "tests/support/failure_of.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/unprivileged.hpp"

namespace quillmark {
namespace {

using testing::readAll;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

using Folders = std::vector<std::string>;

// The contents of every copy that damaged starts set aside beside `file`.
std::multiset<std::string> keptAside(const std::string& file) {
  // The prefix also matches copies with any suffix after ".damaged", so later copies that need
  // distinct names are counted too.
  const std::string prefix = fs::path(file).filename().string() + ".damaged";
  std::multiset<std::string> copies;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(file).parent_path())) {
    if (entry.path().filename().string().starts_with(prefix)) {
      // A multiset, so two copies with the same contents are both counted.
      copies.insert(readAll(entry.path().string()));
    }
  }
  return copies;
}

TEST(PersistedScope, FoldersAddedAreRestoredAtTheNextStart) {
  testing::TempDir temp;
  const std::string file = temp.path() + "/io.example.recorder/granted-folders.json";
  {
    // This scope is destroyed before `restored` is built, so the later read comes from the file
    // alone.
    PersistedScope scope(file);
    EXPECT_EQ(scope.folders(), Folders{});
    EXPECT_FALSE(scope.problem());
    scope.add("/games/World of Warcraft/_retail_");
    scope.add("/games/other");
    // A second grant of the same folder is stored once, in the place of its first grant.
    scope.add("/games/World of Warcraft/_retail_");
  }
  PersistedScope restored(file);
  EXPECT_EQ(restored.folders(), (Folders{"/games/World of Warcraft/_retail_", "/games/other"}));
  EXPECT_FALSE(restored.problem());
}

TEST(PersistedScope, ADamagedFileIsKeptAsideAndTheScopeStartsEmpty) {
  // Besides broken JSON, the cases are a wrong top-level shape, a non-string entry, a relative
  // path, a path with "..", and a missing "folders" key: the content is checked, not just the
  // syntax.
  const std::string cases[] = {
      "{\"folders\": [\"/games/a\"",
      "[\"/games/a\"]",
      "{\"folders\": [3]}",
      "{\"folders\": [\"games/relative\"]}",
      "{\"folders\": [\"/games/a/../../etc\"]}",
      "{\"other\": []}",
  };
  for (const std::string& damaged : cases) {
    // A fresh folder for each case, so the first copy set aside is always named exactly file +
    // ".damaged".
    testing::TempDir temp;
    const std::string file = temp.path() + "/granted-folders.json";
    std::ofstream(file) << damaged;

    PersistedScope scope(file);
    EXPECT_EQ(scope.folders(), Folders{}) << damaged;
    ASSERT_TRUE(scope.problem()) << damaged;
    EXPECT_NE(scope.problem()->find(file), std::string::npos) << *scope.problem();
    EXPECT_EQ(readAll(file + ".damaged"), damaged);

    // After damage, a grant writes a new file and leaves the copy set aside untouched.
    scope.add("/games/b");
    EXPECT_EQ(PersistedScope(file).folders(), Folders{"/games/b"}) << damaged;
    EXPECT_EQ(readAll(file + ".damaged"), damaged);
  }
}

TEST(PersistedScope, EveryDamagedFileIsKeptAsideNoneOverAnother) {
  testing::TempDir temp;
  const std::string file = temp.path() + "/granted-folders.json";
  // An empty file counts as damaged too.
  const std::string damaged[] = {"{\"folders\": [\"/games/a\"", "", "[\"/games/b\"]"};
  for (const std::string& text : damaged) {
    std::ofstream(file) << text;
    EXPECT_EQ(PersistedScope(file).folders(), Folders{}) << text;
  }
  EXPECT_EQ(keptAside(file), std::multiset<std::string>(std::begin(damaged), std::end(damaged)));
  // The damaged file is moved rather than copied, since none is left at the path.
  EXPECT_FALSE(fs::exists(file));
}

TEST(PersistedScope, AFileThatCannotBeReadStaysAndKeepsItsFolders) {
  testing::TempDir temp;
  const std::string file = temp.path() + "/granted-folders.json";

  // Reading a folder fails with "Is a directory". That is a read failure, not damage, so nothing
  // is set aside and `add()` refuses to write.
  fs::create_directory(file);  // a folder of that name
  {
    PersistedScope scope(file);
    EXPECT_EQ(scope.folders(), Folders{});
    ASSERT_TRUE(scope.problem());
    EXPECT_THAT(*scope.problem(), HasSubstr("cannot read file " + file + ": Is a directory"));
    EXPECT_THROW(scope.add("/games/b"), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(file));
  }
  fs::remove(file);

  // A file the user may not read, in a folder where it could be moved or written over.
  std::ofstream(file) << "{\"folders\": [\"/games/a\"]}";
  ::chmod(file.c_str(), 0);
  ::chmod(temp.path().c_str(), 0777);
  // The folder is open to everyone so that an unprivileged user could move or replace the
  // unreadable file. The lambda reports by throwing, since only the message of its last exception
  // comes back.
  testing::openToOthers(temp.path());
  std::string told = testing::failureAsUnprivileged([&] {
    PersistedScope scope(file);
    if (!scope.folders().empty()) throw std::runtime_error("restored what it could not read");
    // The grant must fail here: an empty failure message means `add()` wrote the file.
    if (testing::failureOf([&] { scope.add("/games/b"); }).empty()) {
      throw std::runtime_error("wrote over the file it could not read");
    }
    throw std::runtime_error(scope.problem().value_or("told nothing"));
  });
  EXPECT_THAT(told, HasSubstr("cannot read file " + file + ": Permission denied"));
  // Nothing was set aside: the unreadable file stays where it was.
  EXPECT_EQ(keptAside(file), std::multiset<std::string>{});

  ::chmod(file.c_str(), 0600);  // the user mends the permission
  // With the permission restored, the folder saved before is read back unchanged.
  EXPECT_EQ(PersistedScope(file).folders(), Folders{"/games/a"});
}

TEST(PersistedScope, AFileLargerThanAnyItWritesIsDamaged) {
  testing::TempDir temp;
  const std::string file = temp.path() + "/granted-folders.json";
  std::string text = "{\"folders\": [\"/games/a\"]}";
  // Padded with spaces to exactly the bound, the file is still read, and one more byte makes it
  // damaged.
  text.resize(kMaxStateFileSize, ' ');
  std::ofstream(file) << text;
  EXPECT_EQ(PersistedScope(file).folders(), Folders{"/games/a"});

  std::ofstream(file, std::ios::app) << ' ';
  PersistedScope scope(file);
  EXPECT_EQ(scope.folders(), Folders{});
  ASSERT_TRUE(scope.problem());
  EXPECT_THAT(*scope.problem(), HasSubstr("more than 4 MiB"));
  EXPECT_EQ(keptAside(file), std::multiset<std::string>{text + ' '});
}

TEST(PersistedScope, SaysInTheLogWhyItRestoredNothing) {
  testing::TempDir temp;
  const std::string file = temp.path() + "/granted-folders.json";
  // Only the constructor's stderr is captured, returned with `problem()` for comparison.
  auto logOfAStart = [&file] {
    ::testing::internal::CaptureStderr();
    PersistedScope scope(file);
    std::string log = ::testing::internal::GetCapturedStderr();
    return std::pair{log, scope.problem()};
  };

  std::ofstream(file) << "{\"folders\": [\"/games/a\"]}";
  // A good file logs nothing and reports no problem.
  EXPECT_EQ(logOfAStart(), std::pair(std::string(), std::optional<std::string>()));

  std::ofstream(file) << "{\"folders\"";
  auto [damagedLog, damaged] = logOfAStart();
  ASSERT_TRUE(damaged);
  // The log is one line: "Quillmark: ", the same text `problem()` gives, then a newline.
  EXPECT_EQ(damagedLog, "Quillmark: " + *damaged + "\n");

  fs::create_directory(file);
  auto [unreadableLog, unreadable] = logOfAStart();
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(unreadableLog, "Quillmark: " + *unreadable + "\n");
}

TEST(PersistedScope, OnlyCleanAbsoluteFoldersCanBeGranted) {
  testing::TempDir temp;
  const std::string file = temp.path() + "/granted-folders.json";
  PersistedScope scope(file);
  // Refused: empty, relative, a ".." part, a trailing slash and a doubled slash.
  for (const char* folder : {"", "games/relative", "/games/a/../b", "/games/a/", "/games//a"}) {
    EXPECT_THROW(scope.add(folder), std::invalid_argument) << folder;
  }
  // A byte that is not valid UTF-8 is refused as well.
  EXPECT_THROW(scope.add("/games/\xff"), std::invalid_argument);
  EXPECT_EQ(scope.folders(), Folders{});
  // Refused grants change nothing and write no file.
  EXPECT_FALSE(fs::exists(file));
}

TEST(PersistedScope, AFolderIsNotGrantedWhenItCannotBeKept) {
  testing::TempDir temp;
  std::ofstream(temp.path() + "/plain") << "x";  // a file where the folder should be
  // The settings folder cannot be created under a plain file, so the save in `add()` fails.
  PersistedScope scope(temp.path() + "/plain/granted-folders.json");
  EXPECT_THROW(scope.add("/games/a"), std::system_error);
  // A grant whose save failed is not kept in memory either.
  EXPECT_EQ(scope.folders(), Folders{});
}

TEST(PersistedScope, EachFolderKeepsWhereItReallyWasWhenGranted) {
  testing::TempDir temp;
  // Canonical, so the base has no links of its own and resolved paths compare exactly.
  const std::string base = fs::canonical(temp.path()).string();
  const std::string file = base + "/config/granted-folders.json";
  fs::create_directories(base + "/disk/game");
  fs::create_directory_symlink(base + "/disk/game", base + "/game");
  {
    PersistedScope scope(file);
    scope.add(base + "/game");
    EXPECT_EQ(scope.folders(), Folders{base + "/game"});
    // `folders()` keeps the path as given, while `realFolders()` keeps the link's target at the
    // time of the grant.
    EXPECT_EQ(scope.realFolders(), Folders{base + "/disk/game"});
  }
  // Whatever the link points at by the next start.
  fs::remove(base + "/game");
  fs::create_directory_symlink(base + "/config", base + "/game");
  // The saved target is used, not the link's current one.
  EXPECT_EQ(PersistedScope(file).realFolders(), Folders{base + "/disk/game"});

  // A file of bare paths, as written before the real places were kept: they are
  // looked up once, at the start.
  std::ofstream(file) << "{\"folders\": [\"" << base << "/game\"]}";
  // Plain string entries still load without a problem, and their real places come from resolving
  // each link at this start, so /game now leads to /config.
  PersistedScope bare(file);
  EXPECT_FALSE(bare.problem());
  EXPECT_EQ(bare.folders(), Folders{base + "/game"});
  EXPECT_EQ(bare.realFolders(), Folders{base + "/config"});

  // An entry whose "real" place is relative makes the file damaged.
  std::ofstream(file) << "{\"folders\": [{\"folder\": \"/games/a\", \"real\": \"games/a\"}]}";
  EXPECT_TRUE(PersistedScope(file).problem());
}

}  // namespace
}  // namespace quillmark
