/*
 * Tests readSettingsFile and writeSettingsFile on the file that holds all settings as one JSON
 * object. A missing file reads as an empty object and creates nothing. A write creates the folder
 * and leaves a single file. Damaged content or a file over kMaxStateFileSize throws
 * DamagedSettingsError with a fixed sentence, and the file is left as it was. A file that cannot
 * be read throws a plain system_error instead, and a failed write keeps the old file.
 */
#include "platform/settings_file.hpp"

#include "platform/file_service.hpp"
#include "platform/state_file.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/unprivileged.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quillmark {
namespace {

using ::testing::HasSubstr;

class SettingsFile : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  // The fixture creates neither the folder nor the file; each test makes what it needs.
  std::string folder_ = dir_.path() + "/io.quillmark.recorder";
  std::string path_ = folder_ + "/recorder.json";
};

TEST_F(SettingsFile, NoFileYetIsAnEmptyStoreAndWritesNothing) {
  EXPECT_EQ(readSettingsFile(path_), nlohmann::json::object());
  EXPECT_FALSE(files::exists(folder_));
}

TEST_F(SettingsFile, IsOneObjectIndentedByTwoSpaces) {
  nlohmann::json settings = {{"tester", true},
                             {"client", {{"path", "C:\\Games\\World of Warcraft\\_forever_"}}},
                             {"extraFolders", nlohmann::json::array()}};
  writeSettingsFile(path_, settings);
  // Keys come out sorted rather than in the order given, backslashes are escaped, and the text
  // ends with a newline.
  EXPECT_EQ(files::readFile(path_),
            "{\n"
            "  \"client\": {\n"
            "    \"path\": \"C:\\\\Games\\\\World of Warcraft\\\\_forever_\"\n"
            "  },\n"
            "  \"extraFolders\": [],\n"
            "  \"tester\": true\n"
            "}\n");
  EXPECT_EQ(readSettingsFile(path_), settings);
  // The folder did not exist before: the write created it and holds only the settings file.
  EXPECT_EQ(files::readDir(folder_).size(), 1u);  // no temporary file left behind
}

// The start error shows this message as it is: a plain sentence that names the
// file, where it went wrong and what to do, and none of the file's own bytes.
TEST_F(SettingsFile, ADamagedFileIsAnErrorAndStaysAsItWas) {
  const std::string moveAway = " Move the file away to start afresh with default settings.";
  const std::string notJson = "The settings file " + path_ + " is damaged: it is not valid JSON at line ";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"{\"tester\": tru", notJson + "1." + moveAway},
      {"", notJson + "1." + moveAway},
      {"{\n  \"tester\": true,\n  \"client\": {\n    \"path\": \"qAGvXS\n  }\n}\n", notJson + "4." + moveAway},
      {"{\n\n\n}\n{}", notJson + "5." + moveAway},
      {"\xFF\xFE{", notJson + "1." + moveAway},
      {"[1, 2]", "The settings file " + path_ + " is damaged: it does not hold a JSON object." + moveAway},
      {"\"qAGvXS\"", "The settings file " + path_ + " is damaged: it does not hold a JSON object." + moveAway},
  };
  // The folder is made once, and each case overwrites the same file.
  files::mkdir(folder_);
  for (const auto& c : cases) {
    files::writeFile(path_, c.text);
    try {
      readSettingsFile(path_);
      ADD_FAILURE() << "read " << c.text;
    } catch (const DamagedSettingsError& error) {
      EXPECT_EQ(error.what(), c.message) << c.text;
    }
    // Unlike a damaged scope file, a damaged settings file is neither moved nor rewritten.
    EXPECT_EQ(files::readFile(path_), c.text);
  }
}

TEST_F(SettingsFile, AFileLargerThanAnyItWritesIsDamagedAndStays) {
  files::mkdir(folder_);
  std::string text = "{\"tester\": true}";
  // A file of exactly the bound is read, and one byte more is refused.
  text.resize(kMaxStateFileSize, ' ');
  files::writeFile(path_, text);
  EXPECT_EQ(readSettingsFile(path_), (nlohmann::json{{"tester", true}}));

  text += ' ';
  files::writeFile(path_, text);
  try {
    readSettingsFile(path_);
    ADD_FAILURE() << "read a file over the bound";
  } catch (const DamagedSettingsError& error) {
    EXPECT_EQ(error.what(), "The settings file " + path_ +
                                " is damaged: it holds more than 4 MiB. Move the file away to start "
                                "afresh with default settings.");
  }
  EXPECT_EQ(files::readFile(path_), text);
}

TEST_F(SettingsFile, AFileThatCannotBeReadIsNoDamagedOne) {
  // DamagedSettingsError is caught first, so the test fails if a folder is reported as damage.
  files::mkdir(path_);  // a folder of that name
  try {
    readSettingsFile(path_);
    ADD_FAILURE() << "read a folder";
  } catch (const DamagedSettingsError& error) {
    ADD_FAILURE() << error.what();
  } catch (const std::system_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("cannot read file " + path_ + ": Is a directory"));
  }
  // The folder goes so that a file can take its path.
  files::remove(path_);

  files::writeFile(path_, "{\"tester\": true}");
  ::chmod(path_.c_str(), 0);
  // The file is unreadable to all, and the folder is opened so that the failure is a permission
  // error on the file itself.
  testing::openToOthers(folder_);
  EXPECT_THAT(testing::failureAsUnprivileged([&] { readSettingsFile(path_); }),
              HasSubstr("cannot read file " + path_ + ": Permission denied"));
  ::chmod(path_.c_str(), 0600);
  EXPECT_EQ(readSettingsFile(path_), (nlohmann::json{{"tester", true}}));
}

TEST_F(SettingsFile, AFailedSaveKeepsTheOldFile) {
  writeSettingsFile(path_, {{"tester", true}});
  ::chmod(folder_.c_str(), 0555);
  testing::openToOthers(path_);
  std::string failure = testing::failureAsUnprivileged([&] { writeSettingsFile(path_, {{"tester", false}}); });
  EXPECT_THAT(failure, HasSubstr("cannot write " + path_ + ": Permission denied"));
  EXPECT_EQ(readSettingsFile(path_), (nlohmann::json{{"tester", true}}));
  // Neither the old file is lost nor a partial file left in the folder.
  EXPECT_EQ(files::readDir(folder_).size(), 1u);
}

}  // namespace
}  // namespace quillmark
