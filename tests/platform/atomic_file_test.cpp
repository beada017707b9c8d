/*
 * Checks writeFileAtomically: repeated writes replace the file, keep binary bytes such as a
 * trailing NUL, create missing folders and leave no other file beside it; a write through a linked
 * folder lands in the real one; and a folder at the target path makes it throw std::system_error
 * and add nothing.
 */
#include "platform/atomic_file.hpp"

#include "platform/file_service.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillmark {
namespace {

TEST(AtomicFile, ReplacesTheFileThroughALinkToItsFolder) {
  testing::TempDir dir;
  std::string path = dir.path() + "/a/b/token.hold";
  writeFileAtomically(path, "first");
  writeFileAtomically(path, std::string("second\0", 7));
  EXPECT_EQ(files::readFile(path), std::string("second\0", 7));
  EXPECT_EQ(files::readDir(dir.path() + "/a/b").size(), 1u);

  // A file in a linked folder is replaced inside the linked folder.
  ASSERT_EQ(::symlink((dir.path() + "/a/b").c_str(), (dir.path() + "/linked").c_str()), 0);
  writeFileAtomically(dir.path() + "/linked/token.hold", "third");
  EXPECT_EQ(files::readFile(path), "third");
}

TEST(AtomicFile, AFolderInTheWayFailsAndLeavesNothingBehind) {
  testing::TempDir dir;
  std::string path = dir.path() + "/settings.json";
  files::mkdir(path + "/inside");
  EXPECT_THROW(writeFileAtomically(path, "x"), std::system_error);
  EXPECT_EQ(files::readDir(dir.path()).size(), 1u);
}

}  // namespace
}  // namespace quillmark
