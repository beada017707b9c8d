// The saved-data watch over the real file port: inotify on a game folder the
// player picked, in real time.
#include "ui/savedvars/saved_data_watch.hpp"

#include "config/grants.hpp"
#include "host/host_file_system.hpp"
#include "platform/file_service.hpp"
#include "platform/persisted_scope.hpp"
#include "tests/support/fake_ports.hpp"
#include "tests/support/frames_checked_test.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/memory_settings_store.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace quillmark {
namespace {

using testing::waitForTask;
using testing::waitUntil;

class SavedDataWatchOnDisk : public testing::FramesCheckedTest {
 protected:
  ~SavedDataWatchOnDisk() override {
    watch_.reset();
    port_.reset();
  }

  // The game folder, picked in the dialog; with `linkedWtf` its WTF folder is
  // a link to a folder elsewhere, as players make to keep their settings.
  std::string makeGame(const std::string& name, bool linkedWtf) {
    std::string game = dir_.path() + "/World of Warcraft/" + name;
    files::mkdir(game + "/Interface/AddOns");
    if (linkedWtf) {
      std::string elsewhere = dir_.path() + "/kept/" + name + "-WTF";
      files::mkdir(elsewhere + "/Account/PLAYER/SavedVariables");
      EXPECT_EQ(::symlink(elsewhere.c_str(), (game + "/WTF").c_str()), 0);
    } else {
      files::mkdir(game + "/WTF/Account/PLAYER/SavedVariables");
    }
    folders_.add(game);
    folder_ = game;
    return game;
  }

  void makeWatch() {
    watch_ = std::make_unique<SavedDataWatch>(
        *port_, store_, probe_,
        SavedDataContext{[this] { return folder_; }, [] { return true; },
                         [] { return readyTask(std::optional<std::string>()); },
                         [this](std::string path) { changed_.push_back(std::move(path)); },
                         [](std::string) { return readyTask(); }});
  }

  bool heard(const std::string& path) const {
    return std::find(changed_.begin(), changed_.end(), path) != changed_.end();
  }

  testing::TempDir dir_;
  Capability capability_ = mainCapability("https://svc.example/", "https://chat.example/invite");
  PersistedScope folders_{dir_.path() + "/config/granted-folders.json"};
  AccessGuard guard_{capability_, folders_};
  testing::VirtualLoop loop_;
  WorkerPool pool_{1};
  std::unique_ptr<HostFileSystem> port_ = std::make_unique<HostFileSystem>(guard_, pool_);
  testing::MemorySettingsStore store_;
  testing::FakeGameProbe probe_;
  std::optional<std::string> folder_;
  std::vector<std::string> changed_;
  std::unique_ptr<SavedDataWatch> watch_;
};

TEST_F(SavedDataWatchOnDisk, AFileWrittenBelowAnAccountFolderReachesTheQueue) {
  for (bool linkedWtf : {false, true}) {
    std::string game = makeGame(linkedWtf ? "_linked_" : "_forever_", linkedWtf);
    makeWatch();
    waitForTask(loop_, watch_->watch());
    ASSERT_TRUE(watch_->watching().value());

    // Written where the game writes it, through the link when there is one.
    std::string file = game + "/WTF/Account/PLAYER/SavedVariables/Quillmark.lua";
    files::writeFile(file, "QuillmarkDB = {}\n");
    EXPECT_TRUE(waitUntil(loop_, [&] { return heard(file); })) << game;
    changed_.clear();
  }
}

TEST_F(SavedDataWatchOnDisk, AnAccountFolderMadeAgainIsFoundByTheNextRescan) {
  std::string game = makeGame("_forever_", false);
  std::string account = game + "/WTF/Account";
  std::string file = account + "/PLAYER/SavedVariables/Quillmark.lua";
  files::writeFile(file, "QuillmarkDB = {}\n");
  makeWatch();
  waitForTask(loop_, watch_->rescan(false));
  ASSERT_TRUE(watch_->watching().value());
  EXPECT_TRUE(heard(file));  // the first look

  // The folder goes: the watch names it, and ends, since there is nothing to watch.
  changed_.clear();
  std::filesystem::remove_all(account);
  ASSERT_TRUE(waitUntil(loop_, [&] { return heard(account); }));
  testing::finishQueuedWork(pool_);  // the restart's existence test
  loop_.runReady();
  EXPECT_FALSE(watch_->watching().value());

  // Made again while nothing watches it: the change is missed ...
  changed_.clear();
  files::mkdir(account + "/PLAYER/SavedVariables");
  files::writeFile(file, "QuillmarkDB = { afterTheReinstall = true }\n");
  EXPECT_FALSE(waitUntil(loop_, [&] { return !changed_.empty(); }, std::chrono::milliseconds(800)));

  // ... until the rescan reports it and watches the new folder.
  waitForTask(loop_, watch_->rescan(false));
  EXPECT_TRUE(heard(file));
  EXPECT_TRUE(watch_->watching().value());
  changed_.clear();
  std::string character = account + "/PLAYER/Realm/Hero/SavedVariables/Quillmark.lua";
  files::mkdir(account + "/PLAYER/Realm/Hero/SavedVariables");
  files::writeFile(character, "QuillmarkDB = {}\n");
  EXPECT_TRUE(waitUntil(loop_, [&] { return heard(character); }));
}

}  // namespace
}  // namespace quillmark
