/*
 * Checks RecursiveWatch against real inotify events in a temporary tree. Reports collects each
 * batch of paths that the watch passes to its callback on its own thread, and waitFor blocks until
 * a path appears in more batches than a given count. The fixture creates an account folder and
 * builds watches with a chosen quiet time. The tests cover a burst merged into one report, new,
 * moved, linked and removed folders, a missing root, silence once the watch is destroyed, and an
 * unreadable subfolder.
 */
#include "platform/linux/recursive_watch.hpp"

#include "platform/file_service.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/unprivileged.hpp"
#include "ui/text/paths.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace quillmark {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Collects the watch's reports, which come on the watch's own thread. The
// waits are for real inotify events; the limit only keeps a broken watch from
// hanging the test.
class Reports {
 public:
  RecursiveWatch::Report sink() {
    // The lambda captures this, so a Reports must outlive every watch that holds its sink.
    return [this](std::vector<std::string> paths) {
      std::lock_guard lock(mutex_);
      batches_.push_back(std::move(paths));
      // notify_all wakes every waiter; each one rechecks its own path's count under the lock.
      changed_.notify_all();
    };
  }

  // Waits until more than `seen` reports have named `path`.
  bool waitFor(const std::string& path, int seen = 0) {
    std::unique_lock lock(mutex_);
    // Gives false if the 10-second limit passes first, so tests can assert on the result instead
    // of hanging.
    return changed_.wait_for(lock, 10s, [&] { return countLocked(path) > seen; });
  }

  int reportsNaming(const std::string& path) {
    std::lock_guard lock(mutex_);
    return countLocked(path);
  }

  std::size_t batchCount() {
    std::lock_guard lock(mutex_);
    return batches_.size();
  }

 private:
  int countLocked(const std::string& path) const {
    // Counts batches, not occurrences. For example, with three batches of which two name the path,
    // the result is 2 however often each batch repeats it.
    return static_cast<int>(std::count_if(batches_.begin(), batches_.end(), [&](const auto& batch) {
      return std::find(batch.begin(), batch.end(), path) != batch.end();
    }));
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<std::string>> batches_;
};

class Watch : public ::testing::Test {
 protected:
  Watch() { files::mkdir(account_); }

  std::string at(const std::string& relative) const { return dir_.path() + "/" + relative; }
  static void write(const std::string& path, const std::string& text) {
    // Truncates, so each write replaces the file's contents and is one more modification.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  std::unique_ptr<RecursiveWatch> watch(std::vector<std::string> folders,
                                        std::chrono::milliseconds quiet = 100ms) {
    return std::make_unique<RecursiveWatch>(std::move(folders), reports_.sink(), quiet);
  }

  testing::TempDir dir_;
  // Declared after dir_ because its initializer calls at(), which reads dir_.
  std::string account_ = at("_forever_/WTF/Account");
  Reports reports_;
};

TEST_F(Watch, ABurstOfWritesIsReportedWithNothingLost) {
  std::string saved = account_ + "/PLAYER/SavedVariables";
  files::mkdir(saved);
  // A 500 ms quiet time lets all forty writes below fall inside one quiet period.
  auto watching = watch({account_}, 500ms);

  std::string file = saved + "/Quillmark.lua";
  for (int i = 0; i < 20; ++i) write(file, "Quillmark = { n = " + std::to_string(i) + " }\n");
  for (int i = 0; i < 20; ++i) write(saved + "/Other" + std::to_string(i) + ".lua", "x");

  ASSERT_TRUE(reports_.waitFor(file));
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(reports_.waitFor(saved + "/Other" + std::to_string(i) + ".lua")) << i;
  }
  // The twenty writes came within the quiet time: one report, not twenty.
  EXPECT_EQ(reports_.reportsNaming(file), 1);
}

TEST_F(Watch, ANewAccountFolderAndAFileInItAreReported) {
  auto watching = watch({account_});
  std::string saved = account_ + "/NEWACCOUNT/SavedVariables";
  files::mkdir(saved);
  std::string file = saved + "/Quillmark.lua";
  write(file, "Quillmark = {}\n");
  ASSERT_TRUE(reports_.waitFor(file));

  // The new folders are watched from now on, not only looked at once.
  std::string character = account_ + "/NEWACCOUNT/Realm/Hero/SavedVariables/Quillmark.lua";
  // The nested folders are created under a folder the watch found only after it started.
  files::mkdir(parentPath(character));
  write(character, "Quillmark = {}\n");
  EXPECT_TRUE(reports_.waitFor(character));
  // Records the count so far, so the wait needs a report that comes after this rewrite.
  int seen = reports_.reportsNaming(file);
  write(file, "Quillmark = { again = true }\n");
  EXPECT_TRUE(reports_.waitFor(file, seen));
}

TEST_F(Watch, AFolderMovedWithinTheTreeReportsItsNewPaths) {
  files::mkdir(account_ + "/OLD/SavedVariables");
  auto watching = watch({account_});
  files::rename(account_ + "/OLD", account_ + "/RENAMED");
  // After the rename, the watch reports the folder under its new name.
  ASSERT_TRUE(reports_.waitFor(account_ + "/RENAMED"));
  std::string file = account_ + "/RENAMED/SavedVariables/Quillmark.lua";
  write(file, "x");
  EXPECT_TRUE(reports_.waitFor(file));
  // No batch may name a file under the old name, so the watch has moved on to the new paths.
  EXPECT_EQ(reports_.reportsNaming(account_ + "/OLD/SavedVariables/Quillmark.lua"), 0);
}

TEST_F(Watch, LinkedFoldersAreFollowedAndReportedUnderTheLink) {
  // Players keep WTF elsewhere and link it into the game folder; a link back
  // up the tree must not make the watch go round in circles.
  std::string elsewhere = at("elsewhere");
  files::mkdir(elsewhere + "/PLAYER/SavedVariables");
  ASSERT_EQ(::symlink(elsewhere.c_str(), (account_ + "/LINKED").c_str()), 0);
  // This link points back up at the watched folder; the watch must still start and report.
  ASSERT_EQ(::symlink(account_.c_str(), (elsewhere + "/loop").c_str()), 0);
  auto watching = watch({account_});

  write(elsewhere + "/PLAYER/SavedVariables/Quillmark.lua", "x");
  // The change is reported under the link's path, not the path of the folder it points to.
  EXPECT_TRUE(reports_.waitFor(account_ + "/LINKED/PLAYER/SavedVariables/Quillmark.lua"));
}

TEST_F(Watch, FoldersRemovedWhileWatchedAreReportedAndTheRestGoesOn) {
  files::mkdir(account_ + "/GONE/SavedVariables");
  write(account_ + "/GONE/SavedVariables/Quillmark.lua", "x");
  files::mkdir(account_ + "/STAYS");
  auto watching = watch({account_});

  files::remove(account_ + "/GONE");
  // Removal reports both the removed file and its folder.
  EXPECT_TRUE(reports_.waitFor(account_ + "/GONE/SavedVariables/Quillmark.lua"));
  EXPECT_TRUE(reports_.waitFor(account_ + "/GONE"));
  write(account_ + "/STAYS/Quillmark.lua", "x");
  EXPECT_TRUE(reports_.waitFor(account_ + "/STAYS/Quillmark.lua"));

  // The same name made anew is a new folder, watched like any other.
  files::mkdir(account_ + "/GONE");
  // The recreated folder must be picked up again, or this file would never be reported.
  write(account_ + "/GONE/again.lua", "x");
  EXPECT_TRUE(reports_.waitFor(account_ + "/GONE/again.lua"));

  // Even the watched folder itself may go.
  files::remove(account_);
  // Removing the root itself is reported as well.
  EXPECT_TRUE(reports_.waitFor(account_));
}

TEST_F(Watch, AMissingFolderCannotBeWatched) {
  std::string missing = at("_forever_/WTF/Nothing");
  try {
    // The first folder exists; the missing second one makes the constructor throw system_error,
    // whose message names the path and the system's error text.
    watch({account_, missing});
    FAIL() << "watched a missing folder";
  } catch (const std::system_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("cannot watch " + missing + ": No such file"));
  }
}

TEST_F(Watch, NothingIsReportedAfterTheWatchEnds) {
  auto watching = watch({account_}, 50ms);
  write(account_ + "/pending.lua", "x");
  watching.reset();  // with the change still inside its quiet time
  // Counted after reset(), so any batch that arrives later, even for the pending change, makes the
  // check fail.
  std::size_t after = reports_.batchCount();
  write(account_ + "/later.lua", "x");
  // Sleeps well past the 50 ms quiet time, so a live watch would have reported by then.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(reports_.batchCount(), after);
  EXPECT_EQ(reports_.reportsNaming(account_ + "/later.lua"), 0);
}

TEST_F(Watch, AFolderItMayNotReadDoesNotStopTheWatch) {
  files::mkdir(account_ + "/LOCKED/SavedVariables");
  files::mkdir(account_ + "/OPEN");
  ::chmod((account_ + "/LOCKED").c_str(), 0700);
  testing::openToOthers(account_);
  ::chmod((account_ + "/OPEN").c_str(), 0777);
  std::string file = account_ + "/OPEN/Quillmark.lua";
  // The expected empty result is the unprivileged run finishing without a failure: the watch
  // starts despite LOCKED and still reports the file in OPEN.
  EXPECT_EQ(testing::failureAsUnprivileged([&] {
              Reports reports;
              RecursiveWatch watching({account_}, reports.sink(), 50ms);
              write(file, "x");
              // Throws so that a missing report shows up as the run's failure text.
              if (!reports.waitFor(file)) throw std::runtime_error("the change was not reported");
            }),
            "");
}

}  // namespace
}  // namespace quillmark
