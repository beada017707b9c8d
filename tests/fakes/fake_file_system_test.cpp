// What the in-memory file system offers beyond the behaviour it shares with the
// real port (tests/host/file_system_contract_test.cpp): Windows paths, failure
// rules, the call record, and watch reports on loop time.
#include "tests/support/fake_file_system.hpp"

#include "tests/support/failure_of.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

namespace quillmark::testing {
namespace {

// Each test gets a fresh loop and file system. Operations on fs_ only complete when the loop runs,
// so results are taken through runTask.
class FakeFileSystemTest : public ::testing::Test {
 protected:
  // Runs the task on the fixture's loop and gives the message testing::failureOf reports for that
  // run.
  template <typename T>
  std::string failureOf(Task<T> task) {
    return testing::failureOf([&] { runTask(loop_, std::move(task)); });
  }

  VirtualLoop loop_;
  FakeFileSystem fs_;
};

// Backslashes and forward slashes name the same entry, but letter case matters, so the lowercased
// path does not exist. readDir lists only the one child folder.
TEST_F(FakeFileSystemTest, WindowsPathsWorkWithEitherSeparator) {
  fs_.addFile("C:\\Program Files (x86)\\World of Warcraft\\_forever_\\.flavor.info", "wow_forever");
  EXPECT_EQ(runTask(loop_, fs_.readTextFile("C:/Program Files (x86)/World of Warcraft/_forever_/.flavor.info")),
            "wow_forever");
  auto entries = runTask(loop_, fs_.readDir("C:\\Program Files (x86)\\World of Warcraft"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (DirEntry{"_forever_", false, true, false}));
  EXPECT_FALSE(runTask(loop_, fs_.exists("c:\\program files (x86)\\world of warcraft")));
}

// Listing keeps creation order instead of sorting, and links are listed alongside folders and
// files.
TEST_F(FakeFileSystemTest, ListsInTheOrderEntriesWereMade) {
  fs_.addFolder("/wow/_retail_");
  fs_.addFolder("/wow/_classic_era_");
  fs_.addFile("/wow/.build.info", "x");
  fs_.addLink("/wow/_forever_", "/elsewhere/_forever_");
  EXPECT_EQ(fs_.names("/wow"), (std::vector<std::string>{"_retail_", "_classic_era_", ".build.info", "_forever_"}));
}

// Two kinds of rule are set: one per operation and path, and one predicate. The rename fails
// without moving anything, so the toc stays in place. The predicate counts writes, so only the
// second write fails, and it leaves no file. After clearFailures the same write succeeds. Failed
// calls are recorded too: the rename, the first write, the failed write and the retry make four.
TEST_F(FakeFileSystemTest, FailureRulesAndTheCallRecord) {
  fs_.addFile("/wow/Interface/AddOns/Quillmark/Quillmark.toc", "## Version: 1.0");
  fs_.fail(FsOp::Rename, "/wow/Interface/AddOns/Quillmark", "cannot rename: the file is in use");
  int writes = 0;
  fs_.failWhen([&](const FsCall& call) -> std::optional<std::string> {
    if (call.op == FsOp::WriteFile && ++writes == 2) return "disk full";
    return std::nullopt;
  });

  EXPECT_EQ(failureOf(fs_.rename("/wow/Interface/AddOns/Quillmark", "/wow/Interface/.quillmark-backup/Quillmark")),
            "cannot rename: the file is in use");
  EXPECT_TRUE(fs_.has("/wow/Interface/AddOns/Quillmark/Quillmark.toc"));
  runTask(loop_, fs_.writeFile("/wow/Interface/one", "1"));
  EXPECT_EQ(failureOf(fs_.writeFile("/wow/Interface/two", "2")), "disk full");
  EXPECT_FALSE(fs_.has("/wow/Interface/two"));

  fs_.clearFailures();
  runTask(loop_, fs_.writeFile("/wow/Interface/two", "2"));
  ASSERT_EQ(fs_.calls().size(), 4u);
  EXPECT_EQ(fs_.calls()[0].op, FsOp::Rename);
  EXPECT_EQ(fs_.calls()[0].to, "/wow/Interface/.quillmark-backup/Quillmark");
  EXPECT_EQ(fs_.calls()[3].path, "/wow/Interface/two");
}

// Calling an operation only creates the task. Neither the work nor its entry in the call record
// happens until the loop runs ready work.
TEST_F(FakeFileSystemTest, OperationsCompleteOnALaterTurnOfTheLoop) {
  fs_.addFile("/wow/a", "x");
  Task<bool> asked = fs_.exists("/wow/a");
  EXPECT_FALSE(asked.done());
  EXPECT_TRUE(fs_.calls().empty());
  loop_.runReady();
  EXPECT_TRUE(asked.done());
}

// Changes under the watched folder are gathered and reported after 500 ms with no further change.
// The write at 300 ms restarts the wait, so nothing has arrived at 799 ms and one report arrives
// at 800 ms. The file changed twice is listed once, and the file outside the watch is left out.
TEST_F(FakeFileSystemTest, WatchReportsComeAfterHalfASecondOfQuiet) {
  fs_.addFolder("/wow/WTF/Account/PLAYER/SavedVariables");
  std::vector<std::vector<std::string>> reports;
  auto unwatch = runTask(loop_, fs_.watch({"/wow/WTF/Account"}, [&](const std::vector<std::string>& paths) {
    reports.push_back(paths);
  }));
  fs_.addFile("/wow/WTF/Account/PLAYER/SavedVariables/Quillmark.lua", "1");  // the game writes
  loop_.advance(300);
  runTask(loop_, fs_.writeFile("/wow/WTF/Account/PLAYER/SavedVariables/Quillmark.lua", "2"));
  fs_.addFile("/wow/Interface/AddOns/x", "not watched");
  loop_.advance(499);
  EXPECT_TRUE(reports.empty());
  loop_.advance(1);
  EXPECT_EQ(reports, (std::vector<std::vector<std::string>>{
                         {"/wow/WTF/Account/PLAYER/SavedVariables/Quillmark.lua"}}));

  // report delivers at once but still filters to the watched folder. After unwatch there is no
  // listener, so the later report adds nothing.
  fs_.report({"/wow/WTF/Account/OTHER/SavedVariables/Quillmark.lua", "/wow/elsewhere"});
  EXPECT_EQ(reports.back(), std::vector<std::string>{"/wow/WTF/Account/OTHER/SavedVariables/Quillmark.lua"});
  EXPECT_EQ(fs_.activeWatches(), 1u);
  unwatch();
  EXPECT_EQ(fs_.activeWatches(), 0u);
  fs_.report({"/wow/WTF/Account/OTHER/SavedVariables/Quillmark.lua"});
  EXPECT_EQ(reports.size(), 2u);
}

// The two links point at each other. exists gives false, stat fails with the system's link-loop
// message, and lstat still reads the link itself.
TEST_F(FakeFileSystemTest, LinksInACircleFailInsteadOfHanging) {
  fs_.addLink("/wow/a", "/wow/b");
  fs_.addLink("/wow/b", "/wow/a");
  EXPECT_FALSE(runTask(loop_, fs_.exists("/wow/a/x")));
  EXPECT_EQ(failureOf(fs_.stat("/wow/a")), "cannot read the status of /wow/a: Too many levels of symbolic links");
  EXPECT_TRUE(runTask(loop_, fs_.lstat("/wow/a")).isSymlink);
}

}  // namespace
}  // namespace quillmark::testing
