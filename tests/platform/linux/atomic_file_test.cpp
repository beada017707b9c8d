/*
 * Tests the atomic write helpers and the stale-temporary cleanup against a real temporary folder.
 * The tests cover replacing content that holds embedded NUL bytes and making missing parent
 * folders. They also check that a failed write throws std::system_error, keeps the old content and
 * leaves no temporary behind. Other tests cover permissions applied whatever the umask, and
 * cleanup that removes leftovers shaped like a save's own temporaries while keeping near misses,
 * symlinks and folders. entriesIn counts a folder's direct entries to show that no temporary
 * remains.
 */
#include "platform/linux/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "tests/support/file_contents.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/unprivileged.hpp"

namespace quillmark {
namespace {

using testing::readAll;

namespace fs = std::filesystem;

std::size_t entriesIn(const std::string& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, ReplacesTheFileAndMakesMissingFolders) {
  testing::TempDir temp;
  const std::string file = temp.path() + "/a/b/settings.json";
  writeFileAtomically(file, "first");
  // The explicit length of 15 (six letters, the NUL and eight more characters) keeps the NUL and
  // the bytes after it in the string.
  writeFileAtomically(file, std::string("second\0with nul", 15));
  EXPECT_EQ(readAll(file), std::string("second\0with nul", 15));
  EXPECT_EQ(entriesIn(temp.path() + "/a/b"), 1u);  // no temporary file left
}

TEST(AtomicFile, ABareNameIsWrittenInTheWorkingFolder) {
  testing::TempDir temp;
  fs::path before = fs::current_path();
  // The working folder is process-wide, so it is set back right after the write.
  fs::current_path(temp.path());
  writeFileAtomically("bare.json", "here");
  fs::current_path(before);
  EXPECT_EQ(readAll(temp.path() + "/bare.json"), "here");
  // A count of one shows the temporary was made beside bare.json and then removed.
  EXPECT_EQ(entriesIn(temp.path()), 1u);
}

TEST(AtomicFile, AFailedWriteLeavesWhatWasThereAndNoTemporaryFile) {
  testing::TempDir temp;
  // A folder where the file should go: the final rename fails.
  fs::create_directories(temp.path() + "/settings.json/inside");
  EXPECT_THROW(writeFileAtomically(temp.path() + "/settings.json", "new"), std::system_error);
  EXPECT_TRUE(fs::is_directory(temp.path() + "/settings.json/inside"));
  // The folder is still the only entry, so the failed attempt cleaned up its temporary.
  EXPECT_EQ(entriesIn(temp.path()), 1u);

  // A file where a folder should go.
  std::ofstream(temp.path() + "/plain") << "x";
  // The parent is a plain file, so making the folder fails before anything is written.
  EXPECT_THROW(writeFileAtomically(temp.path() + "/plain/settings.json", "new"), std::system_error);
  EXPECT_EQ(readAll(temp.path() + "/plain"), "x");
}

TEST(AtomicFile, GivesTheNewFileItsPermissionsWhateverTheUmask) {
  testing::TempDir temp;
  const std::string file = temp.path() + "/program";
  // Umask 077 would strip every group and others bit, so the modes checked below show the mode is
  // applied explicitly.
  mode_t previous = ::umask(077);
  writeFileAtomically(file, "v1");
  auto mode = [&file] { return fs::status(file).permissions(); };
  EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write);
  writeFileAtomically(file, "v2", 0755);
  ::umask(previous);
  // 0755 gives owner all, and read and execute for group and others, so the umask was not applied.
  EXPECT_EQ(mode(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(readAll(file), "v2");
}

TEST(AtomicFile, GoesThroughTheTemporaryFileNamedAndNeverOverAnExistingOne) {
  testing::TempDir temp;
  const std::string file = temp.path() + "/vault.hold";
  writeFileAtomicallyThrough(file + ".0123456789ab", file, "first");
  EXPECT_EQ(readAll(file), "first");
  EXPECT_EQ(entriesIn(temp.path()), 1u);
  // Masking with perms::all drops any bits outside the usual permission set before the comparison.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A file already at the temporary name is someone else's: it stays, and so does ours.
  std::ofstream(file + ".taken") << "theirs";
  EXPECT_THROW(writeFileAtomicallyThrough(file + ".taken", file, "second"), std::system_error);
  EXPECT_EQ(readAll(file), "first");
  EXPECT_EQ(readAll(file + ".taken"), "theirs");
}

TEST(AtomicFile, RemovesTheStaleTemporariesOfItsOwnSavesAndNothingElse) {
  testing::TempDir temp;
  const std::string folder = temp.path() + "/data";
  const std::string file = folder + "/recorder.json";
  fs::create_directories(folder);
  // mkostemp turns the six Xs into six characters and creates the file, so it looks exactly like a
  // leftover from a cut-short save.
  std::string cutShort = file + ".tmp-XXXXXX";  // as a save names it
  ::close(::mkostemp(cutShort.data(), 0));
  std::ofstream(file + ".tmp-000000") << "cut short";
  // Each near miss differs by length (five or seven characters), an underscore, another base name
  // or an extra suffix, and each must survive.
  const std::string others[] = {"recorder.json",           "recorder.json.damaged",
                                "recorder.json.tmp-Ab3dE",  "recorder.json.tmp-Ab3dE90",
                                "recorder.json.tmp-Ab_dE9", "other.json.tmp-Ab3dE9",
                                "recorder.json.tmp-Ab3dE9.damaged"};
  for (const std::string& name : others) std::ofstream(folder + "/" + name) << "keep";
  std::ofstream(temp.path() + "/outside") << "theirs";
  // A symlink with a matching name is kept, and its target is left untouched.
  fs::create_symlink(temp.path() + "/outside", file + ".tmp-L1nked");
  fs::create_directories(file + ".tmp-F0lder/inside");

  // An empty list means no problem was reported.
  EXPECT_EQ(removeStaleTemporaries(file), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(cutShort)) << cutShort;
  EXPECT_FALSE(fs::exists(file + ".tmp-000000"));
  for (const std::string& name : others) EXPECT_EQ(readAll(folder + "/" + name), "keep") << name;
  EXPECT_TRUE(fs::is_symlink(file + ".tmp-L1nked"));
  EXPECT_EQ(readAll(temp.path() + "/outside"), "theirs");
  EXPECT_TRUE(fs::is_directory(file + ".tmp-F0lder/inside"));

  // No folder yet: nothing to remove, and nothing is made.
  EXPECT_EQ(removeStaleTemporaries(temp.path() + "/none/recorder.json"),
            std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(temp.path() + "/none"));
}

TEST(AtomicFile, SaysWhichStaleTemporaryCouldNotBeRemoved) {
  testing::TempDir temp;
  const std::string file = temp.path() + "/recorder.json";
  std::ofstream(file + ".tmp-Ab3dE9") << "cut short";
  ::chmod(temp.path().c_str(), 0555);
  testing::openToOthers(temp.path());
  std::string told = testing::failureAsUnprivileged([&] {
    // The first problem reported is thrown, and its message becomes the failure text compared
    // below.
    for (const std::string& problem : removeStaleTemporaries(file)) {
      throw std::runtime_error(problem);
    }
  });
  EXPECT_EQ(told, "cannot remove the stale temporary file " + file +
                      ".tmp-Ab3dE9: Permission denied");
  EXPECT_TRUE(fs::exists(file + ".tmp-Ab3dE9"));
}

}  // namespace
}  // namespace quillmark
