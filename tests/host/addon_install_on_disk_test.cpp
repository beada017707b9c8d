// The addon updater through the real file service and its grants, on a game
// folder laid out in a temporary folder that the user picked.
#include "ui/addon/addon_updater.hpp"

#include "config/grants.hpp"
#include "host/host_file_system.hpp"
#include "platform/access_guard.hpp"
#include "platform/file_service.hpp"
#include "platform/persisted_scope.hpp"
#include "platform/worker_pool.hpp"
#include "tests/support/fake_ports.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/scripted_fetch.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/zip_builder.hpp"
#include "ui/text/coding.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace quillmark {
namespace {

using testing::waitForTask;

// The real file service, with renames of one path made to fail (tests run as
// root, which read-only folders do not stop).
class FailingRenames final : public FileSystemPort {
 public:
  // Holds a reference to the real port, which must outlive this wrapper; the fixture declares
  // real_ before fs_.
  explicit FailingRenames(FileSystemPort& real) : real_(real) {}

  // Compared with the whole source path of each rename. Renames from other paths go to the real
  // port.
  std::string failFrom;

  Task<bool> exists(std::string p) override { return real_.exists(std::move(p)); }
  Task<std::vector<DirEntry>> readDir(std::string p) override { return real_.readDir(std::move(p)); }
  Task<std::string> readFile(std::string p) override { return real_.readFile(std::move(p)); }
  Task<std::string> readTextFile(std::string p) override { return real_.readTextFile(std::move(p)); }
  Task<void> writeFile(std::string p, std::string b) override {
    return real_.writeFile(std::move(p), std::move(b));
  }
  Task<void> mkdir(std::string p) override { return real_.mkdir(std::move(p)); }
  // Fails without calling the real port, so the folder stays where it was.
  Task<void> rename(std::string from, std::string to) override {
    if (from == failFrom) return failedTask<void>(std::make_exception_ptr(std::runtime_error("device busy")));
    return real_.rename(std::move(from), std::move(to));
  }
  Task<void> remove(std::string p) override { return real_.remove(std::move(p)); }
  Task<FileStatus> stat(std::string p) override { return real_.stat(std::move(p)); }
  Task<FileStatus> lstat(std::string p) override { return real_.lstat(std::move(p)); }
  Task<Unwatch> watch(std::vector<std::string> f, WatchListener l) override {
    return real_.watch(std::move(f), std::move(l));
  }

 private:
  FileSystemPort& real_;
};

class AddonInstallOnDiskTest : public ::testing::Test {
 protected:
  // Lays out AddOns with two addon folders and a 1.0 toc. It then grants the game's parent folder
  // so the guarded file service lets the updater in.
  AddonInstallOnDiskTest() {
    files::mkdir(addOns_ + "/Fernwright");
    files::mkdir(addOns_ + "/Quillmark");
    files::writeFile(addOns_ + "/Quillmark/Quillmark.toc", "## Version: 1.0\n");
    folders_.add(dir_.path() + "/World of Warcraft");
  }

  // Scripts the release metadata with the zip's size and sha256, then the zip itself at the url
  // the metadata gives, relative to the service base. The zip holds the main folder with a nested
  // file and one extra folder.
  void serve(const std::string& version) {
    std::string zip = testing::buildZip({{"Quillmark/Quillmark.toc", "## Version: " + version + "\n"},
                                         {"Quillmark/Sub/Core.lua", "core"},
                                         {"Quillmark_World/Zones.lua", "zones"}});
    nlohmann::json release{{"version", version}, {"url", "api/q.zip"}, {"size", zip.size()},
                           {"sha256", sha256Hex(zip)}};
    script_.answer("GET", "https://svc.example/api/addon/latest", 200, release.dump());
    script_.answer("GET", "https://svc.example/api/q.zip", 200, zip);
  }

  std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    // Sorted, so the comparisons do not depend on the order the directory is read in.
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir dir_;
  // Built from dir_, which must be declared above it.
  std::string game_ = dir_.path() + "/World of Warcraft/_forever_";
  std::string addOns_ = game_ + "/Interface/AddOns";
  Capability capability_ = mainCapability("https://svc.example/", "https://chat.example/invite");
  PersistedScope folders_{dir_.path() + "/config/granted-folders.json"};
  AccessGuard guard_{capability_, folders_};
  testing::VirtualLoop loop_;
  WorkerPool pool_;
  HostFileSystem real_{guard_, pool_};
  FailingRenames fs_{real_};
  testing::ScriptedFetch script_;
  ServiceApi api_{"https://svc.example/", script_.fetch(),
                  [] { return readyTask(std::optional<std::string>()); }, [] { return ClientInfo{}; }};
  testing::FakeGameProbe probe_;
  // Read through the lambda at each check, so a test can change it after construction.
  bool wantsWorld_ = true;
  // Gets the renaming wrapper rather than real_, so the failing renames reach the updater. The
  // exception callback always answers false.
  AddonUpdater updater_{fs_, api_, probe_, [](std::exception_ptr) { return readyTask(false); },
                        [this] { return std::optional<std::string>(game_); }, {},
                        [this] { return wantsWorld_; }};
};

// With the probe answering false, and 1.1 served over the installed 1.0, one check installs.
// AddOns ends up holding just the zip's two folders. Fernwright, which the zip lacks, is moved
// into the backup along with the old Quillmark, and the staging folder is gone.
TEST_F(AddonInstallOnDiskTest, AnUpdateReplacesTheFoldersAndKeepsTheOldOnesAsBackup) {
  probe_.answer = false;
  serve("1.1");
  waitForTask(loop_, updater_.check());
  EXPECT_EQ(updater_.status().value().state, "up-to-date");
  EXPECT_EQ(namesIn(addOns_), (std::vector<std::string>{"Quillmark", "Quillmark_World"}));
  EXPECT_EQ(files::readFile(addOns_ + "/Quillmark/Sub/Core.lua"), "core");
  EXPECT_EQ(namesIn(game_ + "/Interface/.quillmark-backup"),
            (std::vector<std::string>{"Fernwright", "Quillmark"}));
  EXPECT_FALSE(files::exists(game_ + "/Interface/.quillmark-staging"));
}

// The rename that moves Quillmark_World out of staging fails. The check reports the wrapped error,
// and AddOns still has its two original folders and the 1.0 toc.
TEST_F(AddonInstallOnDiskTest, AMoveThatFailsMidwayLeavesAddOnsAsItWas) {
  probe_.answer = false;
  serve("1.1");
  fs_.failFrom = game_ + "/Interface/.quillmark-staging/Quillmark_World";
  waitForTask(loop_, updater_.check());
  EXPECT_EQ(updater_.status().value().message,
            "The addon update did not go through and nothing was changed: device busy");
  EXPECT_EQ(namesIn(addOns_), (std::vector<std::string>{"Fernwright", "Quillmark"}));
  EXPECT_EQ(files::readFile(addOns_ + "/Quillmark/Quillmark.toc"), "## Version: 1.0\n");
}

}  // namespace
}  // namespace quillmark
