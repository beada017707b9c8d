// The addon updater against the development service over the real transport:
// each deliberate release defect is refused by its own check, and AddOns stays
// as it was.
#include "ui/addon/addon_updater.hpp"

#include <gtest/gtest.h>

#include "config/grants.hpp"
#include "devservice/dev_service.hpp"
#include "host/host_fetch.hpp"
#include "host/host_file_system.hpp"
#include "platform/access_guard.hpp"
#include "platform/file_service.hpp"
#include "platform/persisted_scope.hpp"
#include "platform/worker_pool.hpp"
#include "tests/support/fake_ports.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"

namespace quillmark {
namespace {

using testing::waitForTask;

// Runs a development service on a free port and reaches it through the real HTTP transport. AddOns
// starts with a 0.9 toc.
class AddonReleaseDefectsTest : public ::testing::Test {
 protected:
  AddonReleaseDefectsTest() {
    files::mkdir(addOns + "/Quillmark");
    files::writeFile(addOns + "/Quillmark/Quillmark.toc", "## Version: 0.9\n");
    folders.add(temp.path() + "/World of Warcraft");
  }

  // Publishes a 1.1.0 release for the game with the named defect and sets the game key the updater
  // reads. It then runs one check and gives the status message, or an empty string when there is
  // none.
  std::string check(const std::string& defect, const std::string& game = "forever") {
    service.state().publishAddon(devservice::makeAddonRelease(game, "1.1.0", true, defect));
    gameKey = game;
    waitForTask(loop, updater.check());
    return updater.status().value().message.value_or("");
  }

  devservice::DevService service;
  // Listening before the members below take its url.
  int port = (service.start(0), service.port());
  testing::TempDir temp;
  std::string gameFolder = temp.path() + "/World of Warcraft/_forever_";
  std::string addOns = gameFolder + "/Interface/AddOns";
  Capability capability = mainCapability(service.url(), "https://chat.example/invite");
  PersistedScope folders{temp.path() + "/granted-folders.json"};
  AccessGuard guard{capability, folders};
  testing::VirtualLoop loop;
  HttpService http{loop, guard};
  WorkerPool pool;
  HostFileSystem fs{guard, pool};
  ServiceApi api{service.url(), hostFetch(http),
                 [] { return readyTask(std::optional<std::string>()); }, [] { return ClientInfo{}; }};
  testing::FakeGameProbe probe;
  std::string gameKey = "forever";
  // The last lambda reads gameKey at each check, so check() can change the game between calls.
  AddonUpdater updater{fs, api, probe, [](std::exception_ptr) { return readyTask(false); },
                       [this] { return std::optional<std::string>(gameFolder); }, {},
                       [] { return true; }, [this] { return gameKey; }};
};

TEST_F(AddonReleaseDefectsTest, EachDefectIsRefusedByItsCheck) {
  const std::string wrapped = "The addon update did not go through and nothing was changed: ";
  struct Case {
    std::string defect;
    std::string message;  // how the message starts
  };
  // Only a prefix is compared, because each message goes on with details of the download.
  const Case cases[] = {
      {"checksum", wrapped + "The download does not match its sha256 checksum"},
      {"size", wrapped + "The download is "},
      {"toc-version", wrapped + "The zip holds version "},
      {"foreign-folder", wrapped + "The zip holds "},
      {"unsafe-path", wrapped + "The zip holds an unsafe path: "},
      {"no-toc", wrapped + "The zip has no Quillmark/Quillmark.toc."},
      {"not-zip", wrapped + "The download is not a readable zip ("},
  };
  // SCOPED_TRACE tags any failure with the defect. After each refusal the 0.9 toc is still there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defect);
    std::string message = check(c.defect);
    EXPECT_TRUE(message.starts_with(c.message)) << message;
    EXPECT_EQ(files::readFile(addOns + "/Quillmark/Quillmark.toc"), "## Version: 0.9\n");
  }
  // With the no-game defect there is no classic release, so the check fails before any download,
  // with a try-again message instead of the wrapped one.
  EXPECT_EQ(check("no-game", "classic"),
            "Could not check for a new addon version (the service has no classic release yet). "
            "The app tries again later.");

  // The release without a defect goes in.
  probe.answer = false;
  // check's default game key sets gameKey back to forever, so the clean release installs over 0.9.
  EXPECT_EQ(check(""), "");
  EXPECT_EQ(updater.status().value().state, "up-to-date");
  EXPECT_EQ(updater.status().value().installed, "1.1.0");
}

}  // namespace
}  // namespace quillmark
