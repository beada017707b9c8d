/*
 * Checks realPath on a temporary tree that holds an absolute link, a relative link that climbs two
 * levels, a dangling link and a link to itself. Links along the path resolve, parts that do not
 * exist stay as written, and FinalLink::Keep leaves only the last component unresolved. A loop is
 * an error only when the path has to pass through it.
 */
#include "platform/linux/real_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "tests/support/temp_dir.hpp"

namespace quillmark {
namespace {

namespace fs = std::filesystem;

class RealPath : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temp directory is itself resolved, so expected paths built on base compare equal even if
    // the directory lies behind a link.
    base = realPath(temp.path(), FinalLink::Follow);
    fs::create_directories(base + "/game/Interface");
    fs::create_directories(base + "/elsewhere/WTF");
    fs::create_directory_symlink(base + "/elsewhere/WTF", base + "/game/WTF");
    // Relative to game/Interface, so "../../elsewhere" leads to base/elsewhere; the Up/WTF case
    // below relies on this.
    fs::create_directory_symlink("../../elsewhere", base + "/game/Interface/Up");
    fs::create_symlink(base + "/elsewhere/new-file", base + "/game/Interface/Dangling");
    fs::create_symlink("Loop", base + "/game/Interface/Loop");
  }

  testing::TempDir temp;
  std::string base;
};

TEST_F(RealPath, ResolvesLinksOnTheWayAndKeepsPartsThatDoNotExist) {
  struct Case {
    const char* path;
    FinalLink last;
    const char* real;
  };
  const Case cases[] = {
      {"/game/Interface", FinalLink::Follow, "/game/Interface"},
      {"/game/WTF/Account/a.lua", FinalLink::Follow, "/elsewhere/WTF/Account/a.lua"},
      {"/game/Interface/Up/WTF", FinalLink::Follow, "/elsewhere/WTF"},
      {"/game/Interface/New/Sub", FinalLink::Follow, "/game/Interface/New/Sub"},
      // Writing through a dangling link creates its target.
      {"/game/Interface/Dangling", FinalLink::Follow, "/elsewhere/new-file"},
      // Keeping the last part leaves a link there as it is.
      {"/game/WTF", FinalLink::Keep, "/game/WTF"},
      {"/game/Interface/Dangling", FinalLink::Keep, "/game/Interface/Dangling"},
      {"/game/WTF/Account", FinalLink::Keep, "/elsewhere/WTF/Account"},
  };
  // Each case prefixes base to both sides; the streamed path names the failing case.
  for (const auto& c : cases) {
    EXPECT_EQ(realPath(base + c.path, c.last), base + c.real) << c.path;
  }
}

TEST_F(RealPath, LoopingLinksCannotBeResolved) {
  EXPECT_THROW(realPath(base + "/game/Interface/Loop/x", FinalLink::Follow), std::system_error);
  // With Keep, the looping link is the last component and is never followed, so it comes back as
  // written instead of throwing.
  EXPECT_EQ(realPath(base + "/game/Interface/Loop", FinalLink::Keep),
            base + "/game/Interface/Loop");
}

}  // namespace
}  // namespace quillmark
