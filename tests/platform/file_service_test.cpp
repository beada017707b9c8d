/*
 * Runs the files:: functions on a fresh temporary folder for each test. The checks cover existence
 * and status with and without following links, folder listing, byte and text reads, whole-file
 * replacement through a temporary file beside the target, recursive mkdir, rename and recursive
 * remove. The fixture's helpers build paths under that folder, write raw bytes and make links.
 * failureOf turns a thrown std::system_error into its message, so a test can match the path and
 * the system's reason the functions put into it. Permission cases run the calls through
 * failureAsUnprivileged so that the file modes set here apply.
 */
#include "platform/file_service.hpp"

#include "tests/support/temp_dir.hpp"
#include "tests/support/unprivileged.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace quillmark {
namespace {

using ::testing::HasSubstr;

class FileService : public ::testing::Test {
 protected:
  // Paths are joined as plain text, so at("a/b") names a nested path without creating any folder.
  std::string at(const std::string& relative) const { return dir_.path() + "/" + relative; }
  void put(const std::string& relative, const std::string& bytes) const {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any read. Binary mode writes NUL and high bytes exactly as given.
    std::ofstream(at(relative), std::ios::binary) << bytes;
  }
  void link(const std::string& target, const std::string& relative) const {
    // An ASSERT inside a void helper only returns from the helper. The calling test goes on, but
    // the failure is still recorded.
    ASSERT_EQ(::symlink(target.c_str(), at(relative).c_str()), 0);
  }
  // The message of the failure of `work`, which must fail.
  template <typename Work>
  static std::string failureOf(Work work) {
    // Only std::system_error is caught. Any other exception leaves failureOf and fails the test
    // that called it.
    try {
      work();
    } catch (const std::system_error& error) {
      return error.what();
    }
    // Reached only when work returned normally. The empty result then also fails the substring and
    // equality checks made on it.
    ADD_FAILURE() << "did not fail";
    return "";
  }

  // Each test object has its own folder, so no test sees another's files.
  testing::TempDir dir_;
};

TEST_F(FileService, ExistsFollowsLinks) {
  // Builds a regular file, a folder, a link to the file and a link to a name that is never
  // created.
  put("file", "x");
  ::mkdir(at("folder").c_str(), 0755);
  link(at("file"), "to-file");
  link(at("gone"), "broken");
  EXPECT_TRUE(files::exists(at("file")));
  EXPECT_TRUE(files::exists(at("folder")));
  EXPECT_TRUE(files::exists(at("to-file")));
  // The dangling link counts as absent, because exists follows links.
  EXPECT_FALSE(files::exists(at("broken")));
  EXPECT_FALSE(files::exists(at("missing")));
  // A path that goes through a regular file gets ENOTDIR from the system. exists reports false for
  // it instead of throwing.
  EXPECT_FALSE(files::exists(at("file/below-a-file")));
  // stat, unlike exists, throws, and its message carries the path followed by the system's reason.
  EXPECT_THAT(failureOf([&] { files::stat(at("missing")); }),
              HasSubstr(at("missing") + ": No such file or directory"));
}

TEST_F(FileService, ReadDirReportsLinksAsLinks) {
  put("Quillmark.lua", "x");
  ::mkdir(at("_classic_era_").c_str(), 0755);
  link(at("_classic_era_"), "_forever_");
  link(at("Quillmark.lua"), "copy.lua");
  auto entries = files::readDir(dir_.path());
  // readDir promises no order, so the entries are sorted by name before comparing.
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
  // The flags describe each entry itself and not what it leads to. Both the link to a folder and
  // the link to a file show only the link flag.
  EXPECT_EQ(entries, (std::vector<DirEntry>{
                         {"Quillmark.lua", true, false, false},
                         {"_classic_era_", false, true, false},
                         {"_forever_", false, false, true},
                         {"copy.lua", false, false, true},
                     }));
  // When the path given is itself a link to a folder, readDir lists the folder it leads to, which
  // is empty here.
  EXPECT_TRUE(files::readDir(at("_forever_")).empty());  // listing through a link
  EXPECT_THAT(failureOf([&] { files::readDir(at("missing")); }), HasSubstr("cannot read folder"));
  EXPECT_THAT(failureOf([&] { files::readDir(at("Quillmark.lua")); }), HasSubstr("Not a directory"));
}

TEST_F(FileService, ReadsBytesExactlyAndTextDecoded) {
  // Seven bytes with a NUL inside. The explicit length keeps the string from stopping at the NUL.
  const std::string bytes("\xEF\xBB\xBF" "a\0b\xFF", 7);
  put("data", bytes);
  link(at("data"), "link");
  EXPECT_EQ(files::readFile(at("data")), bytes);
  EXPECT_EQ(files::readFile(at("link")), bytes);
  // The text read returns six bytes. The three leading bytes are gone, the NUL stays, and the last
  // byte becomes a three-byte sequence.
  EXPECT_EQ(files::readTextFile(at("data")), std::string("a\0b\xEF\xBF\xBD", 6));
  put("empty", "");
  EXPECT_EQ(files::readFile(at("empty")), "");
  EXPECT_THAT(failureOf([&] { files::readFile(dir_.path()); }), HasSubstr("Is a directory"));
  EXPECT_THAT(failureOf([&] { files::readTextFile(at("missing")); }), HasSubstr("cannot read file"));
}

// A FIFO in a saved-data file's place would hold the reading thread for ever,
// waiting for a writer that never comes, and a device may never end: only
// regular files are read, links to them included.
TEST_F(FileService, ReadsOnlyRegularFiles) {
  // Nothing ever opens the pipe for writing, so a plain open and read of it would block.
  ASSERT_EQ(::mkfifo(at("Quillmark.lua").c_str(), 0600), 0);
  link(at("Quillmark.lua"), "link");
  // The FIFO, a link to it and a character device all give the same message. It names the path as
  // passed, not the link's target.
  for (const std::string& path : {at("Quillmark.lua"), at("link"), std::string("/dev/null")}) {
    const std::string refused = "cannot read file " + path + ": not a regular file";
    EXPECT_EQ(failureOf([&] { files::readFile(path); }), refused);
    EXPECT_EQ(failureOf([&] { files::readTextFile(path); }), refused);
  }
  // A folder's message carries the system's EISDIR text, not the "not a regular file" wording.
  EXPECT_EQ(failureOf([&] { files::readFile(dir_.path()); }),
            "cannot read file " + dir_.path() + ": Is a directory");
}

TEST_F(FileService, ReadsAFileLargerThanOneBuffer) {
  // 3 * 65536 + 17 = 196625 bytes: three full 64 KiB blocks and a 17-byte tail. The tail is lost
  // if a reader stops after one buffer or drops the last partial one.
  std::string big(3 * 65536 + 17, '\0');
  // i * 7 wraps modulo 256 when cast to char. The pattern repeats only every 256 bytes, with zero
  // bytes at i = 0, 256, 512 and so on.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  put("big", big);
  EXPECT_EQ(files::readFile(at("big")), big);
}

TEST_F(FileService, WriteFileCreatesAndReplaces) {
  // A NUL inside the data is written and read back unchanged.
  files::writeFile(at("new"), std::string("one\0two", 7));
  EXPECT_EQ(files::readFile(at("new")), std::string("one\0two", 7));
  files::writeFile(at("new"), "2");
  EXPECT_EQ(files::readFile(at("new")), "2");
  // Writing empty content leaves a file of zero bytes, not the previous content.
  files::writeFile(at("new"), "");
  EXPECT_EQ(files::readFile(at("new")), "");
  // writeFile does not create a missing parent folder, and its message names the target path.
  EXPECT_THAT(failureOf([&] { files::writeFile(at("no/parent"), "x"); }),
              HasSubstr("cannot write file " + at("no/parent")));
}

TEST_F(FileService, WriteFileReplacesTheFileWholeThroughATemporaryFileBesideIt) {
  put("Quillmark.lua", "old");
  // A reader that has the old file open goes on reading it whole: the new
  // bytes went into another file, never into this one.
  int reader = ::open(at("Quillmark.lua").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  files::writeFile(at("Quillmark.lua"), "the new bytes");
  char buffer[32];
  // The descriptor opened before the write still reads the three old bytes. This holds because the
  // name now points at a different file, while the old file's content was left as it was.
  ssize_t got = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  // read returns a negative count on error. Clamping it to zero turns an error into an
  // empty-string mismatch instead of an invalid length.
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), "old");
  EXPECT_EQ(files::readFile(at("Quillmark.lua")), "the new bytes");

  // Through a link the file it leads to is replaced, in its own folder, and
  // the change check hears of both entries there.
  files::mkdir(at("real"));
  // The callback gets two paths. Only the second is recorded here, and the first is ignored.
  put("real/target.lua", "old");
  link(at("real/target.lua"), "linked.lua");
  std::vector<std::string> asked;
  files::writeFile(at("linked.lua"), "through", [&](const std::string&, const std::string& real) {
    asked.push_back(real);
  });
  // The link itself stays a link; only the file it leads to has new content.
  EXPECT_TRUE(files::lstat(at("linked.lua")).isSymlink);
  EXPECT_EQ(files::readFile(at("real/target.lua")), "through");
  // The check runs twice: first for the link's resolved target, then for a temporary file in the
  // target's folder, named after the target with a .tmp- suffix.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], at("real/target.lua"));
  EXPECT_THAT(asked[1], ::testing::StartsWith(at("real/target.lua.tmp-")));

  // A refused write and a failed one leave no temporary file behind.
  files::mkdir(at("in-the-way"));
  // The target is a folder, so the failure carries the path and EISDIR.
  EXPECT_THAT(failureOf([&] { files::writeFile(at("in-the-way"), "x"); }),
              HasSubstr("cannot write file " + at("in-the-way") + ": Is a directory"));
  // This check throws only for the temporary path. The write is therefore refused after the target
  // itself was accepted, and the runtime_error still reaches the caller as a runtime_error.
  EXPECT_THROW(files::writeFile(at("refused"), "x",
                                [](const std::string&, const std::string& real) {
                                  if (real.find(".tmp-") != std::string::npos) {
                                    throw std::runtime_error("refused");
                                  }
                                }),
               std::runtime_error);
  std::vector<std::string> names;
  for (const DirEntry& entry : files::readDir(dir_.path())) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  // The listing holds exactly the four names made above. Neither the folder case nor the refused
  // write left a .tmp- file behind, and "refused" was never created.
  EXPECT_EQ(names, (std::vector<std::string>{"Quillmark.lua", "in-the-way", "linked.lua", "real"}));
  // Only target.lua remains in real; no temporary file from the write through the link is left
  // beside it.
  EXPECT_EQ(files::readDir(at("real")).size(), 1u);
}

TEST_F(FileService, MkdirMakesParentsAndAcceptsAFolderThatIsThere) {
  // Three missing levels are made in one call.
  files::mkdir(at("Interface/AddOns/.quillmark-staging"));
  EXPECT_TRUE(files::stat(at("Interface/AddOns/.quillmark-staging")).isDirectory);
  files::mkdir(at("Interface/AddOns"));
  // An existing folder is accepted, with or without a trailing slash.
  files::mkdir(at("Interface/AddOns/"));
  link(at("Interface"), "linked");
  // The parent path is resolved through the link, so the new folder appears under Interface.
  files::mkdir(at("linked/AddOns/more"));
  EXPECT_TRUE(files::exists(at("Interface/AddOns/more")));

  put("file", "x");
  // A file in the way is an error, unlike a folder that is already there.
  EXPECT_THAT(failureOf([&] { files::mkdir(at("file")); }), HasSubstr("File exists"));
  EXPECT_THAT(failureOf([&] { files::mkdir(at("file/below")); }), HasSubstr("Not a directory"));
}

TEST_F(FileService, RenameMovesFilesAndWholeFolders) {
  files::mkdir(at("AddOns/Quillmark/media"));
  put("AddOns/Quillmark/Quillmark.toc", "## Version: 1.2.0");
  put("AddOns/Quillmark/media/icon.tga", "tga");
  files::mkdir(at("backup"));
  // The whole tree moves in one call, with its contents.
  files::rename(at("AddOns/Quillmark"), at("backup/Quillmark"));
  EXPECT_FALSE(files::exists(at("AddOns/Quillmark")));
  EXPECT_EQ(files::readFile(at("backup/Quillmark/media/icon.tga")), "tga");

  put("a", "new");
  put("b", "old");
  // Renaming onto an existing file replaces that file.
  files::rename(at("a"), at("b"));
  EXPECT_EQ(files::readFile(at("b")), "new");
  // The message names both paths, source first.
  EXPECT_THAT(failureOf([&] { files::rename(at("missing"), at("c")); }),
              HasSubstr("cannot rename " + at("missing") + " to " + at("c")));
}

TEST_F(FileService, RemoveTakesEverythingBelowButNeverFollowsALink) {
  files::mkdir(at("staging/Quillmark/media"));
  put("staging/Quillmark/media/icon.tga", "x");
  put("staging/top", "x");
  files::mkdir(at("keep"));
  put("keep/precious", "x");
  // This link inside the tree to be removed points at a folder outside it.
  link(at("keep"), "staging/Quillmark/link-to-keep");
  link(at("keep"), "direct-link");

  // The link inside staging goes as a link. The folder it leads to keeps its file, which is
  // checked below.
  files::remove(at("staging"));
  EXPECT_FALSE(files::exists(at("staging")));
  files::remove(at("direct-link"));
  // The direct link is gone, while the folder it led to keeps its content.
  EXPECT_EQ(::access(at("direct-link").c_str(), F_OK), -1);
  EXPECT_EQ(files::readFile(at("keep/precious")), "x");

  put("file", "x");
  files::remove(at("file"));
  EXPECT_FALSE(files::exists(at("file")));
  // Removing a missing path throws; it is not silently accepted.
  EXPECT_THAT(failureOf([&] { files::remove(at("missing")); }), HasSubstr("No such file"));
}

TEST_F(FileService, StatFollowsLinksAndLstatDescribesThem) {
  files::mkdir(at("target"));
  put("target/Quillmark.lua", "Quillmark = {}\n");
  link(at("target"), "Quillmark");
  // 2021-03-04T05:06:07.891Z, to the millisecond.
  timespec times[2] = {{0, UTIME_OMIT}, {1614834367, 891234567}};
  // UTIME_OMIT leaves the access time as it is. The modification time is set to 1614834367 seconds
  // and 891234567 nanoseconds.
  ASSERT_EQ(::utimensat(AT_FDCWD, at("target/Quillmark.lua").c_str(), times, 0), 0);

  // The status holds the file, folder and link flags, then the size and the time in milliseconds.
  // The size is 15, the length of the text written above. The time is 1614834367 * 1000 + 891 =
  // 1614834367891, with the remaining nanoseconds dropped.
  EXPECT_EQ(files::stat(at("target/Quillmark.lua")),
            (FileStatus{true, false, false, 15, std::int64_t{1614834367891}}));
  // For a path that is not a link, lstat and stat give the same result.
  EXPECT_EQ(files::lstat(at("target/Quillmark.lua")), files::stat(at("target/Quillmark.lua")));

  auto followed = files::stat(at("Quillmark"));
  EXPECT_TRUE(followed.isDirectory);
  EXPECT_FALSE(followed.isSymlink);
  auto link = files::lstat(at("Quillmark"));
  EXPECT_TRUE(link.isSymlink);
  EXPECT_FALSE(link.isDirectory);
  EXPECT_FALSE(link.isFile);
  // A link's size is the length of the path it stores, here the absolute path of target.
  EXPECT_EQ(link.size, at("target").size());
}

TEST_F(FileService, PermissionFailuresCarryTheSystemsReason) {
  // Mode 0200 leaves only write permission on locked. Mode 0555 on read-only forbids creating
  // entries in it. Mode 0300 on closed allows entering and writing but not listing, so readDir on
  // it is denied even though inner exists.
  put("locked", "secret");
  ::chmod(at("locked").c_str(), 0200);
  files::mkdir(at("read-only"));
  ::chmod(at("read-only").c_str(), 0555);
  files::mkdir(at("closed/inner"));
  ::chmod(at("closed").c_str(), 0300);
  // The temporary folder itself is opened up so that the unprivileged caller can reach these
  // entries and meet their own modes.
  testing::openToOthers(dir_.path());

  EXPECT_THAT(testing::failureAsUnprivileged([&] { files::readFile(at("locked")); }),
              HasSubstr("cannot read file " + at("locked") + ": Permission denied"));
  EXPECT_THAT(testing::failureAsUnprivileged([&] { files::writeFile(at("read-only/x"), "x"); }),
              HasSubstr("Permission denied"));
  // Creation fails at the first missing level, a, and the message uses the mkdir wording.
  EXPECT_THAT(testing::failureAsUnprivileged([&] { files::mkdir(at("read-only/a/b")); }),
              HasSubstr("cannot make folder"));
  EXPECT_THAT(testing::failureAsUnprivileged([&] { files::readDir(at("closed")); }),
              HasSubstr("Permission denied"));
}

}  // namespace
}  // namespace quillmark
