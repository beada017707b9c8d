/*
 * Checks readAtMost, which returns a file's bytes up to one past the limit so a caller can tell
 * the file is too big; e.g. 200000 bytes against a limit of 32 give 33. It must also read special
 * files that report size 0, and throw std::system_error carrying the system's message for a
 * missing path or a folder.
 */
#include "platform/bounded_read.hpp"

#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace quillmark {
namespace {

TEST(ReadAtMost, ReadsOneByteBeyondTheLimitAtMost) {
  testing::TempDir temp;
  struct Case {
    std::size_t fileSize;
    std::size_t limit;
    std::size_t read;
  };
  for (const Case& c : {Case{0, 32, 0}, Case{31, 32, 31}, Case{32, 32, 32}, Case{33, 32, 33},
                        Case{200000, 32, 33}, Case{200000, 150000, 150001},
                        Case{200000, 300000, 200000}}) {
    const std::string path = temp.path() + "/file";
    std::string bytes(c.fileSize, '\0');
    // Bytes that vary along the file, so a short or shifted read cannot match the expected prefix.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(readAtMost(path, c.limit), bytes.substr(0, c.read))
        << c.fileSize << " bytes, limit " << c.limit;
  }
}

TEST(ReadAtMost, ReadsFilesThatReportNoSizeAndFailsOnWhatCannotBeRead) {
  // Special files report a size of 0 whatever they hold.
  EXPECT_FALSE(readAtMost("/proc/self/status", 1 << 20).empty());
  testing::TempDir temp;
  for (const auto& [path, reason] :
       {std::pair{temp.path() + "/missing", std::errc::no_such_file_or_directory},
        std::pair{temp.path(), std::errc::is_a_directory}}) {
    try {
      readAtMost(path, 32);
      ADD_FAILURE() << "read " << path;
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code(), reason) << path;
      EXPECT_EQ(error.what(), std::make_error_code(reason).message()) << path;
    }
  }
}

}  // namespace
}  // namespace quillmark
