#include "host/host_file_system.hpp"

#include "platform/file_service.hpp"
#include "tests/support/failure_of.hpp"
#include "tests/support/frames_checked_test.hpp"
#include "tests/support/host/grant_sandbox.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace quillmark {
namespace {

using testing::waitForTask;
using testing::waitUntil;

// A game folder the player picked, and a folder beside it that nothing grants.
class HostFileSystemTest : public testing::FramesCheckedTest {
 protected:
  HostFileSystemTest() {
    files::mkdir(game_ + "/Interface/AddOns");
    files::mkdir(outside_);
    files::writeFile(outside_ + "/private.txt", "private");
    folders_.add(game_);
  }
  ~HostFileSystemTest() override { port_.reset(); }

  template <typename T>
  std::string failureOf(Task<T> task) {
    return testing::failureOf([&] { waitForTask(loop_, std::move(task)); });
  }
  static std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const DirEntry& entry : files::readDir(folder)) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir dir_;
  std::string game_ = dir_.path() + "/World of Warcraft/_forever_";
  std::string outside_ = dir_.path() + "/outside";
  Capability capability_ = mainCapability("https://svc.example/", "https://chat.example/invite");
  PersistedScope folders_{dir_.path() + "/config/granted-folders.json"};
  AccessGuard guard_{capability_, folders_};
  testing::VirtualLoop loop_;
  WorkerPool pool_;
  std::unique_ptr<HostFileSystem> port_ = std::make_unique<HostFileSystem>(guard_, pool_);
};

TEST_F(HostFileSystemTest, PathsOutsideTheGrantsAreRefusedBeforeAnythingIsTouched) {
  HostFileSystem& fs = *port_;
  std::string secret = outside_ + "/private.txt";
  std::string planted = outside_ + "/planted";
  const std::pair<std::string, std::function<Task<void>()>> calls[] = {
      {secret, [&]() -> Task<void> { co_await fs.exists(secret); }},
      {outside_, [&]() -> Task<void> { co_await fs.readDir(outside_); }},
      {secret, [&]() -> Task<void> { co_await fs.readFile(secret); }},
      {secret, [&]() -> Task<void> { co_await fs.readTextFile(secret); }},
      {secret, [&]() -> Task<void> { co_await fs.stat(secret); }},
      {secret, [&]() -> Task<void> { co_await fs.lstat(secret); }},
      {planted, [&] { return fs.writeFile(planted, "x"); }},
      {planted, [&] { return fs.mkdir(planted); }},
      {secret, [&] { return fs.remove(secret); }},
      {secret, [&] { return fs.rename(secret, game_ + "/stolen.txt"); }},
      {planted, [&] { return fs.rename(game_ + "/Interface", planted); }},
      {outside_, [&]() -> Task<void> {
         std::vector<std::string> folders{game_, outside_};
         FileSystemPort::WatchListener ignore = [](const auto&) {};
         co_await fs.watch(folders, ignore);
       }},
  };
  for (const auto& [path, call] : calls) {
    EXPECT_EQ(failureOf(call()), "forbidden path: " + path);
    // The interface tells a refusal from a failing disk by its kind.
    EXPECT_THROW(waitForTask(loop_, call()), PathRefused) << path;
  }
  EXPECT_EQ(files::readFile(secret), "private");
  EXPECT_FALSE(files::exists(planted));
  EXPECT_TRUE(files::exists(game_ + "/Interface"));
}

TEST_F(HostFileSystemTest, ReadsFollowTheGameFoldersLinksButWritesMayNotLeaveTheGrants) {
  ASSERT_EQ(::symlink(outside_.c_str(), (game_ + "/WTF").c_str()), 0);
  EXPECT_EQ(waitForTask(loop_, port_->readFile(game_ + "/WTF/private.txt")), "private");
  EXPECT_EQ(failureOf(port_->writeFile(game_ + "/WTF/private.txt", "changed")),
            "forbidden path: " + game_ + "/WTF/private.txt");
  EXPECT_EQ(files::readFile(outside_ + "/private.txt"), "private");
  // Removing the link removes the link, which lies in the grants.
  waitForTask(loop_, port_->remove(game_ + "/WTF"));
  EXPECT_TRUE(files::exists(outside_ + "/private.txt"));
}

// The page swaps a folder it writes in for a link to another folder, over and
// over, while its writes, folders, removals and renames are on their way on the
// pool's threads: each acts where it was checked, and never through the link.
TEST_F(HostFileSystemTest, AFolderSwappedForALinkAfterTheCheckIsNotFollowed) {
  const std::string addOns = game_ + "/Interface/AddOns";
  const std::string folder = addOns + "/MyAddon";
  const std::string link = addOns + "/Elsewhere";
  files::mkdir(folder);
  ASSERT_EQ(::symlink(outside_.c_str(), link.c_str()), 0);
  ASSERT_EQ(::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE), 0)
      << "the file system cannot swap two entries";
  std::atomic<bool> stop = false;
  std::thread swapper([&] {
    while (!stop) ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
  });
  for (int round = 0; round < 20; ++round) {
    std::vector<Task<void>> calls;
    for (int i = 0; i < 25; ++i) {
      calls.push_back(port_->writeFile(folder + "/planted", "x"));
      calls.push_back(port_->mkdir(folder + "/made"));
      calls.push_back(port_->remove(folder + "/private.txt"));
      calls.push_back(port_->rename(folder + "/private.txt", game_ + "/Interface/stolen.txt"));
    }
    for (Task<void>& call : calls) failureOf(call);  // refused or missed: either is fine
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(namesIn(outside_), std::vector<std::string>{"private.txt"});
  EXPECT_EQ(files::readFile(outside_ + "/private.txt"), "private");
}

TEST_F(HostFileSystemTest, APickedFolderReplacedByALinkGrantsNothingWhereTheLinkLeads) {
  // A second folder the player picked, with an addon author's link in it.
  const std::string other = dir_.path() + "/Other game";
  files::mkdir(other);
  folders_.add(other);
  ASSERT_EQ(::symlink(outside_.c_str(), (other + "/MyAddon").c_str()), 0);
  // The page removes the first picked folder and moves the link into its place.
  waitForTask(loop_, port_->remove(game_));
  waitForTask(loop_, port_->rename(other + "/MyAddon", game_));

  const std::string secret = game_ + "/private.txt";
  EXPECT_EQ(failureOf(port_->writeFile(secret, "changed")), "forbidden path: " + secret);
  EXPECT_EQ(failureOf(port_->remove(secret)), "forbidden path: " + secret);
  EXPECT_EQ(failureOf(port_->mkdir(game_ + "/made")), "forbidden path: " + game_ + "/made");
  // Nor once the program has started again.
  PersistedScope restored(dir_.path() + "/config/granted-folders.json");
  AccessGuard guard(capability_, restored);
  HostFileSystem port(guard, pool_);
  EXPECT_EQ(failureOf(port.writeFile(secret, "changed")), "forbidden path: " + secret);
  EXPECT_EQ(namesIn(outside_), std::vector<std::string>{"private.txt"});
  EXPECT_EQ(files::readFile(outside_ + "/private.txt"), "private");
}

TEST_F(HostFileSystemTest, MkdirMakesEachMissingFolderOnlyInsideTheWriteGrants) {
  // The grants' own install root, in the temporary folder; nothing there is picked.
  const std::string root = dir_.path() + "/Games/World of Warcraft";
  capability_ = testing::grantsRebasedTo(root);
  files::mkdir(root + "/_forever_");

  waitForTask(loop_, port_->mkdir(root + "/_forever_/Interface/AddOns/Quillmark"));
  EXPECT_TRUE(files::stat(root + "/_forever_/Interface/AddOns/Quillmark").isDirectory);
  // The path matches a write grant, but the flavor folder it would make does not.
  const std::string flavor = root + "/_new_/Interface/AddOns";
  EXPECT_EQ(failureOf(port_->mkdir(flavor)), "forbidden path: " + flavor);
  EXPECT_FALSE(files::exists(root + "/_new_"));
}

TEST_F(HostFileSystemTest, LinksThatStayInsideTheWriteGrantsStillWork) {
  const std::string interface = game_ + "/Interface";
  files::writeFile(interface + "/AddOns/real.lua", "old");
  ASSERT_EQ(::symlink("AddOns/real.lua", (interface + "/alias.lua").c_str()), 0);
  ASSERT_EQ(::symlink((interface + "/AddOns").c_str(), (interface + "/Linked").c_str()), 0);

  waitForTask(loop_, port_->writeFile(interface + "/alias.lua", "new"));
  EXPECT_EQ(files::readFile(interface + "/AddOns/real.lua"), "new");
  EXPECT_TRUE(files::lstat(interface + "/alias.lua").isSymlink);
  waitForTask(loop_, port_->mkdir(interface + "/Linked/Made/Deeper"));
  EXPECT_TRUE(files::stat(interface + "/AddOns/Made/Deeper").isDirectory);
  waitForTask(loop_, port_->writeFile(interface + "/Linked/Made/file", "x"));
  EXPECT_EQ(files::readFile(interface + "/AddOns/Made/file"), "x");
  // Renaming and removing act on the link itself.
  waitForTask(loop_, port_->rename(interface + "/Linked", interface + "/Renamed"));
  waitForTask(loop_, port_->remove(interface + "/Renamed"));
  EXPECT_FALSE(files::exists(interface + "/Renamed"));
  EXPECT_EQ(files::readFile(interface + "/AddOns/Made/file"), "x");
}

// A pipe in a saved-data file's place once held a worker for ever, waiting for
// a writer; it is refused at once, and the port goes on.
TEST_F(HostFileSystemTest, APipeInAFilesPlaceIsRefusedWithoutWaitingForAWriter) {
  std::string saved = game_ + "/WTF/Account/ACCT/SavedVariables";
  files::mkdir(saved);
  std::string fifo = saved + "/Quillmark.lua";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(failureOf(port_->readFile(fifo)), "cannot read file " + fifo + ": not a regular file");
  EXPECT_EQ(failureOf(port_->readTextFile(fifo)), "cannot read file " + fifo + ": not a regular file");
  EXPECT_TRUE(waitForTask(loop_, port_->exists(fifo)));
}

TEST_F(HostFileSystemTest, ReportsReachTheListenerOnTheLoopThreadUntilThePortGoes) {
  std::thread::id loopThread = std::this_thread::get_id();
  std::vector<std::string> reported;
  bool onLoopThread = true;
  waitForTask(loop_, port_->watch({game_ + "/Interface"}, [&](const std::vector<std::string>& paths) {
    onLoopThread = onLoopThread && std::this_thread::get_id() == loopThread;
    reported.insert(reported.end(), paths.begin(), paths.end());
  }));
  files::writeFile(game_ + "/Interface/AddOns/first", "x");
  ASSERT_TRUE(waitUntil(loop_, [&] { return !reported.empty(); }));
  EXPECT_TRUE(onLoopThread);

  // The watch ends with the port, even though nobody asked it to.
  port_.reset();
  reported.clear();
  files::writeFile(game_ + "/Interface/AddOns/second", "x");
  waitUntil(loop_, [] { return false; }, std::chrono::milliseconds(700));
  EXPECT_TRUE(reported.empty());
}

}  // namespace
}  // namespace quillmark
