/*
 * Checks how legacy saved data is carried over to the current addon's names. The first test runs
 * renameLegacyRootTables on text alone. The others run migrateLegacySavedData against a fake file
 * system, and each migrate() call drives the task to its end on a virtual loop and returns one
 * outcome per folder. The cases cover copied, kept and skipped folders, a current file that
 * appears between the check and the read, and an injected write failure that escapes from runTask.
 */
#include "ui/savedvars/legacy_migration.hpp"

#include "tests/support/failure_of.hpp"
#include "tests/support/fake_file_system.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::FakeFileSystem;
using testing::FsOp;
using testing::VirtualLoop;
using testing::runTask;

TEST(RenameLegacyRootTables, RenamesOnlyRootAssignmentsAtLineStarts) {
  struct Case {
    std::string legacy;
    std::optional<std::string> renamed;
  };
  // A name is renamed only at a line start and only when `=` follows, even across CR LF and tabs.
  // Suffixed, indented, `local`, commented or nested names are not renamed, and neither is a name
  // with no `=`. A value is nullopt when nothing in the text was renamed. A quoted copy of the
  // name and trailing non-UTF-8 bytes pass through unchanged.
  const Case cases[] = {
      {"FernwrightDB = {\n}\nFernwrightCharDB = {\n}\n", "QuillmarkDB = {\n}\nQuillmarkCharDB = {\n}\n"},
      {"FernwrightDB={}", "QuillmarkDB={}"},
      {"x = 1\r\nFernwrightDB\r\n\t =\n{}", "x = 1\r\nQuillmarkDB\r\n\t =\n{}"},
      {"FernwrightDBX = {}\n  FernwrightDB = {}\nlocal FernwrightDB = {}", std::nullopt},
      {"-- FernwrightDB = {}\nOther = { FernwrightDB = 1 }", std::nullopt},
      {"FernwrightDB {}", std::nullopt},
      {"FernwrightDB = { note = \"FernwrightDB = \" }\n\xFF\xFE", "QuillmarkDB = { note = \"FernwrightDB = \" }\n\xFF\xFE"},
      {"", std::nullopt},
      {"FernwrightDB", std::nullopt},
  };
  // Streaming the legacy text names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(renameLegacyRootTables(c.legacy), c.renamed) << c.legacy;
}

class MigrateLegacySavedData : public ::testing::Test {
 protected:
  const std::string game = "/wow/_classic_era_";
  // For example, sv("A/R/C1") gives "/wow/_classic_era_/WTF/Account/A/R/C1/SavedVariables/".
  std::string sv(const std::string& below) { return game + "/WTF/Account/" + below + "/SavedVariables/"; }
  // Each call runs a whole migration over the same fake file system, so a second call sees the
  // files the first one wrote.
  std::vector<MigrationOutcome> migrate() { return runTask(loop, migrateLegacySavedData(fs, game)); }

  VirtualLoop loop;
  FakeFileSystem fs;
};

// Folder A gets a renamed copy, and C1 keeps its existing current file. C2's legacy file has no
// root table to rename, so it is skipped and gets no file. C3 has no legacy file and so has no
// outcome at all.
TEST_F(MigrateLegacySavedData, CopiesKeepsAndSkipsPerFolder) {
  const std::string legacyData = "FernwrightDB = {\n\t[\"a\"] = 1,\n}\nFernwrightCharDB = {}\n";
  fs.addFile(sv("A") + "Fernwright.lua", legacyData);
  fs.addFile(sv("A/R/C1") + "Fernwright.lua", legacyData);
  fs.addFile(sv("A/R/C1") + "Quillmark.lua", "QuillmarkDB = {}");
  fs.addFile(sv("A/R/C2") + "Fernwright.lua", "SomethingElse = {}\n");
  fs.addFile(sv("A/R/C3") + "Quillmark.lua", "QuillmarkDB = {}");

  EXPECT_EQ(migrate(), (std::vector<MigrationOutcome>{
                           {sv("A") + "Fernwright.lua", sv("A") + "Quillmark.lua", "copied"},
                           {sv("A/R/C1") + "Fernwright.lua", sv("A/R/C1") + "Quillmark.lua", "kept"},
                           {sv("A/R/C2") + "Fernwright.lua", sv("A/R/C2") + "Quillmark.lua", "skipped"}}));
  EXPECT_EQ(fs.contents(sv("A") + "Quillmark.lua"),
            "QuillmarkDB = {\n\t[\"a\"] = 1,\n}\nQuillmarkCharDB = {}\n");
  EXPECT_EQ(fs.contents(sv("A") + "Fernwright.lua"), legacyData);  // never changed
  EXPECT_EQ(fs.contents(sv("A/R/C1") + "Quillmark.lua"), "QuillmarkDB = {}");
  EXPECT_FALSE(fs.has(sv("A/R/C2") + "Quillmark.lua"));

  // Once copied, a second run keeps what is there.
  EXPECT_EQ(migrate()[0].outcome, "kept");
}

TEST_F(MigrateLegacySavedData, AFileTheGameWroteMeanwhileIsKept) {
  fs.addFile(sv("A") + "Fernwright.lua", "FernwrightDB = {}");
  bool written = false;
  // The game writes the current file between our first test and the read.
  fs.failWhen([&](const testing::FsCall& call) -> std::optional<std::string> {
    if (call.op == FsOp::ReadFile && !written) {
      written = true;
      fs.addFile(sv("A") + "Quillmark.lua", "QuillmarkDB = { fresh = true }");
    }
    return std::nullopt;
  });
  // The file that appeared meanwhile is reported as kept, and its content survives unchanged.
  EXPECT_EQ(migrate()[0].outcome, "kept");
  EXPECT_EQ(fs.contents(sv("A") + "Quillmark.lua"), "QuillmarkDB = { fresh = true }");
}

TEST_F(MigrateLegacySavedData, ARefusedWriteEndsTheWalk) {
  fs.addFile(sv("A") + "Fernwright.lua", "FernwrightDB = {}");
  fs.addFile(sv("B") + "Fernwright.lua", "FernwrightDB = {}");
  fs.fail(FsOp::WriteFile, sv("A") + "Quillmark.lua", "forbidden path: " + sv("A") + "Quillmark.lua");
  // The injected error text comes out of migrate() unchanged.
  EXPECT_EQ(testing::failureOf([&] { migrate(); }), "forbidden path: " + sv("A") + "Quillmark.lua");
  // B is never written, so the walk stops at the first failed write instead of moving on to the
  // next folder.
  EXPECT_FALSE(fs.has(sv("B") + "Quillmark.lua"));
}

}  // namespace
}  // namespace quillmark
