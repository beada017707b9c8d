/*
 * Tests the snapshot file helpers on a real temporary folder. temporarySnapshotPath names a save's
 * temporary file after the snapshot path plus a random suffix; readSnapshotFile returns the
 * contents, no value for a missing file, or throws for a folder or an oversized file;
 * writeSnapshotFile writes the bytes given; removeStaleSnapshotTemporaries deletes leftovers whose
 * names have exactly the temporary form and leaves every other name next to the snapshot.
 */
#include "platform/vault/snapshot_file.hpp"

#include "tests/support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace quillmark {
namespace {

namespace fs = std::filesystem;

// The suffix is a dot and exactly 12 lower-case hex digits, and two calls give different names.
TEST(SnapshotFile, TemporaryFilesAreNamedWith12FreshLowerCaseHexDigits) {
  std::string first = temporarySnapshotPath("/data/token.hold");
  EXPECT_THAT(first, ::testing::MatchesRegex("/data/token\\.hold\\.[0-9a-f]{12}"));
  EXPECT_NE(temporarySnapshotPath("/data/token.hold"), first);
}

TEST(SnapshotFile, ReadsWhatIsThereAndRefusesWhatCannotBeASnapshot) {
  testing::TempDir temp;
  const std::string path = temp.path() + "/token.hold";
  // A missing snapshot is no value rather than an error.
  EXPECT_EQ(readSnapshotFile(path), std::nullopt);

  // The length 12 is given explicitly so the embedded NUL and the bytes after it are written and
  // read back.
  writeSnapshotFile(path, std::string("PARTI\x03\0rest", 12));
  EXPECT_EQ(readSnapshotFile(path), std::string("PARTI\x03\0rest", 12));

  fs::create_directories(temp.path() + "/folder.hold");
  EXPECT_THROW(readSnapshotFile(temp.path() + "/folder.hold"), std::runtime_error);

  // Sparse, so the test writes nothing to speak of.
  std::ofstream(temp.path() + "/huge.hold").close();
  // One byte over kMaxSnapshotFileSize is enough to be refused.
  fs::resize_file(temp.path() + "/huge.hold", kMaxSnapshotFileSize + 1);
  EXPECT_THROW(readSnapshotFile(temp.path() + "/huge.hold"), std::runtime_error);
}

TEST(SnapshotFile, RemovesOnlyTheTemporaryFilesOfItsSaves) {
  testing::TempDir temp;
  const std::string path = temp.path() + "/token.hold";
  const std::string cutShort = temporarySnapshotPath(path);
  std::ofstream(cutShort) << "cut short";
  // Near misses of the temporary form: the snapshot itself, upper-case hex, 11 digits, another
  // suffix, and 13 digits; each must survive.
  const std::string others[] = {"token.hold", "token.hold.0123456789AB", "token.hold.0123456789a",
                                "token.hold.tmp-Ab3dE9", "token.hold.0123456789abc"};
  for (const std::string& name : others) std::ofstream(temp.path() + "/" + name) << "keep";

  // With the one matching file removable, the call returns an empty list.
  EXPECT_EQ(removeStaleSnapshotTemporaries(path), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(cutShort));
  for (const std::string& name : others) EXPECT_TRUE(fs::exists(temp.path() + "/" + name)) << name;
}

}  // namespace
}  // namespace quillmark
