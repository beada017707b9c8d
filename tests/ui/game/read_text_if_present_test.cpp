/*
 * Checks readTextIfPresent, which gives a file's text, or nullopt for a missing path, a folder or
 * any failing file-system call; it never ends the task with an error.
 */
#include "ui/game/read_text_if_present.hpp"

#include "tests/support/fake_file_system.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::FakeFileSystem;
using testing::FsOp;

TEST(ReadTextIfPresent, GivesTheTextOrNoneButNeverFails) {
  struct Case {
    const char* name;
    std::optional<FsOp> failing;
    const char* path;
    std::optional<std::string> text;
  };
  // An empty file gives "" rather than nullopt, so an empty file and a missing one stay distinct.
  const Case cases[] = {
      {"a file", std::nullopt, "/wow/.build.info", "Product|Version\r\n"},
      {"an empty file", std::nullopt, "/wow/empty", ""},
      {"a missing file", std::nullopt, "/wow/missing", std::nullopt},
      {"a folder", std::nullopt, "/wow/_forever_", std::nullopt},
      {"a failing existence test", FsOp::Exists, "/wow/.build.info", std::nullopt},
      {"a failing read", FsOp::ReadTextFile, "/wow/.build.info", std::nullopt},
  };
  // A new loop and file system for each case keep the failure set up for one case out of the
  // others.
  for (const auto& c : cases) {
    testing::VirtualLoop loop;
    FakeFileSystem fs;
    fs.addFile("/wow/.build.info", "Product|Version\r\n");
    fs.addFile("/wow/empty", "");
    fs.addFolder("/wow/_forever_");
    if (c.failing) fs.fail(*c.failing, c.path, "forbidden path: " + std::string(c.path));
    EXPECT_EQ(testing::runTask(loop, readTextIfPresent(fs, c.path)), c.text) << c.name;
  }
}

}  // namespace
}  // namespace quillmark
