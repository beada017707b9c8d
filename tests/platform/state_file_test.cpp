/*
 * Tests readStateFile, which returns a file's whole contents up to kMaxStateFileSize bytes and
 * throws StateFileTooLargeError beyond that. It returns nullopt when the file is absent, including
 * when a path component is a plain file. Other failures throw a system_error that keeps the error
 * code and names the path.
 */
#include "platform/state_file.hpp"

#include "tests/support/temp_dir.hpp"
#include "tests/support/unprivileged.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace quillmark {
namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

TEST(StateFile, IsReadWholeUpToTheBoundAndRefusedBeyondIt) {
  testing::TempDir temp;
  const std::string path = temp.path() + "/state.json";
  // Braces at both ends, so a read that stopped short would lose the closing '}'.
  std::string full(kMaxStateFileSize, ' ');
  full.front() = '{';
  full.back() = '}';
  std::ofstream(path, std::ios::binary) << full;
  EXPECT_EQ(readStateFile(path), full);

  std::ofstream(path, std::ios::binary | std::ios::app) << ' ';
  EXPECT_THROW(readStateFile(path), StateFileTooLargeError);
}

TEST(StateFile, NoFileIsNoneAndAnUnreadableOneFailsNamingIt) {
  testing::TempDir temp;
  EXPECT_EQ(readStateFile(temp.path() + "/missing.json"), std::nullopt);
  std::ofstream(temp.path() + "/plain") << "x";
  // A plain file in the path reads as no file, like a missing one.
  EXPECT_EQ(readStateFile(temp.path() + "/plain/state.json"), std::nullopt);

  const std::string folder = temp.path() + "/folder.json";
  fs::create_directory(folder);
  try {
    readStateFile(folder);
    ADD_FAILURE() << "read a folder";
  } catch (const std::system_error& error) {
    // The error code is kept, so callers can tell a folder from other failures.
    EXPECT_EQ(error.code(), std::errc::is_a_directory);
    EXPECT_THAT(error.what(), HasSubstr("cannot read file " + folder + ": Is a directory"));
  }

  const std::string locked = temp.path() + "/locked.json";
  std::ofstream(locked) << "{}";
  ::chmod(locked.c_str(), 0);
  testing::openToOthers(temp.path());
  EXPECT_THAT(testing::failureAsUnprivileged([&] { readStateFile(locked); }),
              HasSubstr("cannot read file " + locked + ": Permission denied"));
}

}  // namespace
}  // namespace quillmark
