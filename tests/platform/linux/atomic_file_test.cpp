#include "platform/linux/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "tests/support/file_contents.hpp"
#include "tests/support/temp_dir.hpp"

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
  writeFileAtomically(file, std::string("second\0with nul", 15));
  EXPECT_EQ(readAll(file), std::string("second\0with nul", 15));
  EXPECT_EQ(entriesIn(temp.path() + "/a/b"), 1u);  // no temporary file left
}

TEST(AtomicFile, ABareNameIsWrittenInTheWorkingFolder) {
  testing::TempDir temp;
  fs::path before = fs::current_path();
  fs::current_path(temp.path());
  writeFileAtomically("bare.json", "here");
  fs::current_path(before);
  EXPECT_EQ(readAll(temp.path() + "/bare.json"), "here");
  EXPECT_EQ(entriesIn(temp.path()), 1u);
}

TEST(AtomicFile, AFailedWriteLeavesWhatWasThereAndNoTemporaryFile) {
  testing::TempDir temp;
  // A folder where the file should go: the final rename fails.
  fs::create_directories(temp.path() + "/settings.json/inside");
  EXPECT_THROW(writeFileAtomically(temp.path() + "/settings.json", "new"), std::system_error);
  EXPECT_TRUE(fs::is_directory(temp.path() + "/settings.json/inside"));
  EXPECT_EQ(entriesIn(temp.path()), 1u);

  // A file where a folder should go.
  std::ofstream(temp.path() + "/plain") << "x";
  EXPECT_THROW(writeFileAtomically(temp.path() + "/plain/settings.json", "new"), std::system_error);
  EXPECT_EQ(readAll(temp.path() + "/plain"), "x");
}

TEST(AtomicFile, GivesTheNewFileItsPermissionsWhateverTheUmask) {
  testing::TempDir temp;
  const std::string file = temp.path() + "/program";
  mode_t previous = ::umask(077);
  writeFileAtomically(file, "v1");
  auto mode = [&file] { return fs::status(file).permissions(); };
  EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write);
  writeFileAtomically(file, "v2", 0755);
  ::umask(previous);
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
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A file already at the temporary name is someone else's: it stays, and so does ours.
  std::ofstream(file + ".taken") << "theirs";
  EXPECT_THROW(writeFileAtomicallyThrough(file + ".taken", file, "second"), std::system_error);
  EXPECT_EQ(readAll(file), "first");
  EXPECT_EQ(readAll(file + ".taken"), "theirs");
}

}  // namespace
}  // namespace quillmark
