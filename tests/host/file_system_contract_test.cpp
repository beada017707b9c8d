// The file port's behaviour, checked alike on the real port over the file
// system and on the in-memory fake that the unit tests of the interface use,
// so that the fake cannot drift from what the host does.
#include "host/host_file_system.hpp"

#include "tests/support/failure_of.hpp"
#include "tests/support/fake_file_system.hpp"
#include "tests/support/frames_checked_test.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>

namespace quillmark {
namespace {

using namespace std::string_literals;
using testing::waitForTask;
using ::testing::HasSubstr;

// One port under test, with a folder in which everything may be read and written.
class Subject {
 public:
  // Each test works only below root, through fs(), and makes links with link(), so the same test
  // body can run on either subject.
  virtual ~Subject() = default;
  virtual FileSystemPort& fs() = 0;
  // Makes path a symbolic link to target: the real subject calls symlink(2), and the fake records
  // the link.
  virtual void link(const std::string& path, const std::string& target) = 0;
  // Holds no trailing slash; at() adds the separator.
  std::string root;
};

class RealSubject final : public Subject {
 public:
  RealSubject() {
    root = dir_.path();
    // Adds the temporary folder to the persisted grants, so that the guard lets the real port read
    // and write under it.
    folders_.add(root);
  }
  FileSystemPort& fs() override { return port_; }
  void link(const std::string& path, const std::string& target) override {
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  }

 private:
  // Members are built in this order, and the guard and the port are built from those declared
  // before them. Reordering them would pass unbuilt objects.
  testing::TempDir dir_;
  testing::TempDir config_;
  Capability capability_ = mainCapability("https://svc.example/", "https://chat.example/invite");
  // The grants file lives in a second temporary folder, so listings of root hold only what the
  // tests make themselves.
  PersistedScope folders_{config_.path() + "/granted-folders.json"};
  AccessGuard guard_{capability_, folders_};
  WorkerPool pool_;
  HostFileSystem port_{guard_, pool_};
};

class FakeSubject final : public Subject {
 public:
  FakeSubject() {
    root = "/home/player/Games/World of Warcraft/_forever_";
    fake_.addFolder(root);
  }
  FileSystemPort& fs() override { return fake_; }
  void link(const std::string& path, const std::string& target) override { fake_.addLink(path, target); }

 private:
  testing::FakeFileSystem fake_;
};

class FileSystemContract : public testing::FramesCheckedTest,
                           public ::testing::WithParamInterface<bool> {
 protected:
  FileSystemContract() {
    // A parameter of true runs the test on the real port, and false runs it on the fake.
    if (GetParam()) {
      subject_ = std::make_unique<RealSubject>();
    } else {
      subject_ = std::make_unique<FakeSubject>();
    }
  }
  // Destroyed before the loop, which their work reports to.
  ~FileSystemContract() override { subject_.reset(); }

  FileSystemPort& fs() { return subject_->fs(); }
  std::string at(const std::string& relative) const { return subject_->root + "/" + relative; }

  template <typename T>
  T run(Task<T> task) {
    // Drives the virtual loop until the task settles, then returns its value or rethrows its
    // failure.
    return waitForTask(loop_, std::move(task));
  }
  template <typename T>
  std::string failureOf(Task<T> task) {
    // Returns the failure's message; a task that succeeds is itself recorded as a test failure,
    // and "" is returned.
    std::string message = testing::failureOf([&] { run(std::move(task)); });
    if (message.empty()) ADD_FAILURE() << "did not fail";
    return message;
  }
  std::vector<DirEntry> sortedEntries(const std::string& path) {
    auto entries = run(fs().readDir(path));
    // Entries are sorted by name, so the real and fake listings compare the same way.
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return entries;
  }

  testing::VirtualLoop loop_;
  std::unique_ptr<Subject> subject_;
};

TEST_P(FileSystemContract, MissingPaths) {
  run(fs().writeFile(at("file"), "x"));
  EXPECT_FALSE(run(fs().exists(at("missing"))));
  // A path below a file counts as missing rather than failing.
  EXPECT_FALSE(run(fs().exists(at("file/below"))));
  EXPECT_EQ(failureOf(fs().stat(at("missing"))),
            "cannot read the status of " + at("missing") + ": No such file or directory");
  EXPECT_EQ(failureOf(fs().readFile(at("missing"))),
            "cannot read file " + at("missing") + ": No such file or directory");
  EXPECT_EQ(failureOf(fs().readDir(at("missing"))),
            "cannot read folder " + at("missing") + ": No such file or directory");
  EXPECT_EQ(failureOf(fs().readDir(at("file"))), "cannot read folder " + at("file") + ": Not a directory");
  EXPECT_EQ(failureOf(fs().remove(at("missing"))),
            "cannot remove " + at("missing") + ": No such file or directory");
  EXPECT_EQ(failureOf(fs().rename(at("missing"), at("to"))),
            "cannot rename " + at("missing") + " to " + at("to") + ": No such file or directory");
}

TEST_P(FileSystemContract, FoldersAndFiles) {
  run(fs().mkdir(at("Interface/AddOns/Quillmark")));
  run(fs().mkdir(at("Interface/AddOns")));  // there already: fine
  // A UTF-8 byte-order mark, some text, a 0xFF byte and a trailing NUL; the s suffix keeps the NUL
  // in the string.
  const std::string bytes = "\xEF\xBB\xBF## Version: 1.2\xFF\0"s;
  run(fs().writeFile(at("Interface/AddOns/Quillmark/Quillmark.toc"), bytes));
  EXPECT_EQ(run(fs().readFile(at("Interface/AddOns/Quillmark/Quillmark.toc"))), bytes);
  // As text, the byte-order mark is dropped, the invalid 0xFF becomes U+FFFD (EF BF BD), and the
  // NUL survives.
  EXPECT_EQ(run(fs().readTextFile(at("Interface/AddOns/Quillmark/Quillmark.toc"))),
            "## Version: 1.2\xEF\xBF\xBD\0"s);
  // A shorter write replaces the whole file: no bytes of the old content are left, and the size is
  // 5.
  run(fs().writeFile(at("Interface/AddOns/Quillmark/Quillmark.toc"), "short"));
  EXPECT_EQ(run(fs().readFile(at("Interface/AddOns/Quillmark/Quillmark.toc"))), "short");

  FileStatus file = run(fs().stat(at("Interface/AddOns/Quillmark/Quillmark.toc")));
  EXPECT_TRUE(file.isFile);
  EXPECT_EQ(file.size, 5u);
  EXPECT_TRUE(file.mtime.has_value());
  EXPECT_TRUE(run(fs().stat(at("Interface"))).isDirectory);
  EXPECT_EQ(sortedEntries(at("Interface/AddOns")), (std::vector<DirEntry>{{"Quillmark", false, true, false}}));

  EXPECT_EQ(failureOf(fs().writeFile(at("Interface/Nowhere/x"), "x")),
            "cannot write file " + at("Interface/Nowhere/x") + ": No such file or directory");
  EXPECT_EQ(failureOf(fs().writeFile(at("Interface"), "x")),
            "cannot write file " + at("Interface") + ": Is a directory");
  EXPECT_EQ(failureOf(fs().mkdir(at("Interface/AddOns/Quillmark/Quillmark.toc"))),
            "cannot make folder " + at("Interface/AddOns/Quillmark/Quillmark.toc") + ": File exists");
  EXPECT_EQ(failureOf(fs().readFile(at("Interface"))), "cannot read file " + at("Interface") + ": Is a directory");
}

TEST_P(FileSystemContract, LinksAreFollowedByReadsButNotByListingsOrRemoval) {
  run(fs().mkdir(at("elsewhere/WTF/Account")));
  run(fs().writeFile(at("elsewhere/WTF/Account/Quillmark.lua"), "Quillmark = {}\n"));
  subject_->link(at("WTF"), at("elsewhere/WTF"));

  EXPECT_EQ(run(fs().readFile(at("WTF/Account/Quillmark.lua"))), "Quillmark = {}\n");
  // Root holds exactly "WTF" and "elsewhere"; "WTF" sorts first because uppercase letters come
  // before lowercase ones in byte order.
  auto entries = sortedEntries(subject_->root);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (DirEntry{"WTF", false, false, true}));
  EXPECT_TRUE(run(fs().stat(at("WTF"))).isDirectory);
  FileStatus link = run(fs().lstat(at("WTF")));
  EXPECT_TRUE(link.isSymlink);
  EXPECT_FALSE(link.isDirectory);
  // Links earlier in a path are still followed.
  EXPECT_TRUE(run(fs().lstat(at("WTF/Account"))).isDirectory);  // only the last part is not followed

  // Removing the link leaves its target and everything under it in place.
  run(fs().remove(at("WTF")));
  EXPECT_FALSE(run(fs().exists(at("WTF"))));
  EXPECT_TRUE(run(fs().exists(at("elsewhere/WTF/Account/Quillmark.lua"))));
}

TEST_P(FileSystemContract, RenameAndRemoveWholeFolders) {
  run(fs().mkdir(at("Interface/AddOns/Quillmark/media")));
  run(fs().writeFile(at("Interface/AddOns/Quillmark/media/icon.tga"), "tga"));
  run(fs().mkdir(at("Interface/.quillmark-backup")));
  run(fs().rename(at("Interface/AddOns/Quillmark"), at("Interface/.quillmark-backup/Quillmark")));
  EXPECT_FALSE(run(fs().exists(at("Interface/AddOns/Quillmark"))));
  EXPECT_EQ(run(fs().readFile(at("Interface/.quillmark-backup/Quillmark/media/icon.tga"))), "tga");

  run(fs().writeFile(at("a"), "new"));
  run(fs().writeFile(at("b"), "old"));
  // Renaming onto an existing file replaces it.
  run(fs().rename(at("a"), at("b")));
  EXPECT_EQ(run(fs().readFile(at("b"))), "new");

  // remove takes a folder together with everything inside it.
  run(fs().remove(at("Interface/.quillmark-backup")));
  EXPECT_FALSE(run(fs().exists(at("Interface/.quillmark-backup/Quillmark/media/icon.tga"))));
  EXPECT_TRUE(run(fs().exists(at("Interface/AddOns"))));
}

TEST_P(FileSystemContract, AWatchReportsChangesBelowItsFoldersUntilItEnds) {
  run(fs().mkdir(at("WTF/Account/PLAYER/SavedVariables")));
  std::vector<std::string> reported;
  // The returned callable ends the watch.
  auto unwatch = run(fs().watch({at("WTF/Account")}, [&](const std::vector<std::string>& paths) {
    reported.insert(reported.end(), paths.begin(), paths.end());
  }));
  std::string file = at("WTF/Account/PLAYER/SavedVariables/Quillmark.lua");
  run(fs().writeFile(file, "Quillmark = {}\n"));
  run(fs().writeFile(at("outside.lua"), "x"));
  loop_.advance(500);  // the fake's quiet time; the real one keeps its own
  ASSERT_TRUE(testing::waitUntil(loop_, [&] {
    return std::find(reported.begin(), reported.end(), file) != reported.end();
  }));
  // A write outside the watched folder is never reported.
  EXPECT_EQ(std::find(reported.begin(), reported.end(), at("outside.lua")), reported.end());

  unwatch();
  reported.clear();
  run(fs().writeFile(file, "Quillmark = { later = true }\n"));
  loop_.advance(600);
  // The condition is never met, so this waits the full 700ms and gives any late report time to
  // arrive.
  testing::waitUntil(loop_, [] { return false; }, std::chrono::milliseconds(700));
  EXPECT_TRUE(reported.empty());

  // Only part of the message is checked, since the real port may add more to it.
  EXPECT_THAT(failureOf(fs().watch({at("missing")}, [](const auto&) {})),
              HasSubstr("cannot watch " + at("missing") + ": No such file or directory"));
}

// Bool() yields false then true, so each test runs as Fake and as Real.
INSTANTIATE_TEST_SUITE_P(RealAndFake, FileSystemContract, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Real" : "Fake"; });

}  // namespace
}  // namespace quillmark
