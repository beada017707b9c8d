/*
 * Drives Updater end to end against the development service. Each test publishes a release through
 * the service's control routes, checks for an update, downloads and installs it over a small shell
 * script in a temporary folder, then inspects that file and whatever else the folder holds. check,
 * download and install each wait on a VirtualLoop for the task the updater returns, so a failure
 * shows as the exception that failureOf reports. Subclasses change the service's signing key or
 * put a loopback server in front of the feed. A child run of install_probe covers an install
 * killed while it writes.
 */
#include "platform/updater/updater.hpp"

#include "config/updater_settings.hpp"
#include "platform/linux/atomic_file.hpp"
#include "platform/updater/offered_update.hpp"
#include "quillmark/build_settings.hpp"
#include "tests/devservice/testing/another_signing_key.hpp"
#include "tests/devservice/testing/running_service.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/failure_of.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/host/loopback_server.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/text/coding.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace quillmark {
namespace {

using testing::failureOf;

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::chrono_literals;
using devservice::ServiceOptions;
using testing::readAll;
using devservice::testing::AnotherSigningKey;
using devservice::testing::RunningService;
using testing::waitForTask;

const std::string kOldProgram = "#!/bin/sh\necho old program\n";
// The `s` suffix keeps the embedded null byte and the bytes after it in the string.
const std::string kNewProgram = "\x7f" "ELF new program\0\x01\xfe"s;

// The development service on a free port, and an updater pointed at it that
// would replace a stand-in executable in a temporary folder.
class UpdaterTest : public ::testing::Test {
 protected:
  // The target is written with mode 0755 before every test, so the install can be shown to keep
  // that mode.
  explicit UpdaterTest(ServiceOptions options = {}) : service(std::move(options)) {
    writeFileAtomically(target, kOldProgram, 0755);
  }

  std::unique_ptr<Updater> updaterAt(const std::string& version) {
    // The feed address comes from the running service, the trusted key is the build's own, and
    // `target` is the file to replace.
    return std::make_unique<Updater>(
        updaterSettings(service.service().url(), build::kUpdatePubkey), version, target);
  }

  // Each helper waits on `loop` for the task to end; a failed task surfaces here as the exception
  // that failureOf catches.
  std::shared_ptr<OfferedUpdate> check(Updater& from) { return waitForTask(loop, from.check()); }
  void download(OfferedUpdate& update) { waitForTask(loop, update.download()); }
  void install(OfferedUpdate& update) { waitForTask(loop, update.install()); }

  void publish(const nlohmann::json& release) {
    service.control("POST", "/control/app/release", release);
  }
  void fault(const nlohmann::json& fault) { service.control("POST", "/control/faults", fault); }
  nlohmann::json manifest() {
    return devservice::testing::bodyOf(service.http().Get("/api/app/updater.json"));
  }

  void expectOldProgramAlone() {
    EXPECT_EQ(readAll(target), kOldProgram);
    // Exactly one entry, the program itself, must be in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "a temporary file was left beside the program";
  }

  RunningService service;
  testing::TempDir folder;
  const std::string target = folder.path() + "/quillmark";
  testing::VirtualLoop loop;
  // Members are built in declaration order, so the service, the folder and `target` exist before
  // this updater reads them.
  std::unique_ptr<Updater> updater = updaterAt(std::string(build::kVersion));
};

TEST_F(UpdaterTest, OffersOnlyAVersionNewerThanTheRunningOne) {
  // The feed offers the build's own version until a newer one is published.
  EXPECT_EQ(check(*updater), nullptr);
  EXPECT_EQ(updater->currentVersion(), build::kVersion);

  publish({{"version", "0.1.9"}});
  EXPECT_EQ(check(*updater), nullptr);

  // 0.1.11 is offered while 0.1.9 was not, so versions compare segment by segment as numbers; as
  // text, "0.1.11" would sort before "0.1.9".
  publish({{"version", "0.1.11"}});
  auto offered = check(*updater);
  ASSERT_NE(offered, nullptr);
  EXPECT_EQ(offered->version(), "0.1.11");
  // Neither the same version nor a newer running one is offered.
  EXPECT_EQ(check(*updaterAt("0.1.11")), nullptr);
  EXPECT_EQ(check(*updaterAt("0.2.0")), nullptr);
  expectOldProgramAlone();
}

TEST_F(UpdaterTest, DownloadAndInstallReplaceTheExecutable) {
  publish({{"version", "0.2.0"}, {"package", base64Encode(kNewProgram)}});
  auto offered = check(*updater);
  ASSERT_NE(offered, nullptr);
  download(*offered);
  EXPECT_EQ(readAll(target), kOldProgram);  // nothing changes before the install

  install(*offered);
  EXPECT_EQ(readAll(target), kNewProgram);
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  // `& 07777` keeps only the permission bits of st_mode, dropping the file-type bits.
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  // After a good install, no temporary file stays beside the program either.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(UpdaterTest, AsksTheSameAddressWhateverTheRunningVersion) {
  for (const char* version : {"0.0.1", "0.1.10", "7.0.0-beta"}) check(*updaterAt(version));
  nlohmann::json requests = service.control("GET", "/control/requests");
  // Exactly three requests: building the updaters sends none, and only check asks the feed.
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) {
    EXPECT_EQ(request["method"], "GET");
    EXPECT_EQ(request["path"], "/api/app/updater.json");
    EXPECT_EQ(request["query"], nlohmann::json::object());
    // Whatever the running version, the path, the empty query and the headers are the same, so the
    // feed cannot tell versions apart.
    EXPECT_EQ(request["headers"], requests[0]["headers"]);
  }
}

// Each way a feed or a package can be wrong ends in a failure of the check or
// of the download, and the program stays as it was.
TEST_F(UpdaterTest, RefusesBrokenFeedsAndPackagesAndInstallsNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* failsAt;  // "check" or "download"
    const char* message;  // a part of the failure's message
  };
  publish({{"version", "0.2.0"}});
  // The feeds below are derived from the service's real 0.2.0 manifest. windowsOnly lacks the
  // linux entry, topLevelOnly moves that entry's url and signature to the top level, and
  // windowsAndTopLevel has both a platforms object without linux and a top-level package.
  nlohmann::json good = manifest();
  nlohmann::json windowsOnly = good;
  windowsOnly["platforms"].erase("linux-x86_64");
  nlohmann::json topLevelOnly = {{"version", "0.2.0"},
                                 {"url", good["platforms"]["linux-x86_64"]["url"]},
                                 {"signature", good["platforms"]["linux-x86_64"]["signature"]}};
  nlohmann::json windowsAndTopLevel = windowsOnly;
  windowsAndTopLevel["url"] = topLevelOnly["url"];
  windowsAndTopLevel["signature"] = topLevelOnly["signature"];
  // Returns an arrange step that makes the feed answer 200 with `body`, whatever the published
  // release.
  auto feedAnswers = [this](nlohmann::json body) {
    return [this, body] {
      fault({{"path", "api/app/updater.json"}, {"status", 200}, {"body", body}});
    };
  };
  // A signature over other bytes passes the check and fails only at download, since the check
  // reads just the manifest. A missing signature already fails the check.
  const Case cases[] = {
      {"signature of other bytes",
       [this] { publish({{"version", "0.2.1"}, {"defect", "bad-signature"}}); }, "download",
       "the update package is refused: the signature does not match the file"},
      {"no signature", [this] { publish({{"version", "0.2.1"}, {"defect", "no-signature"}}); },
       "check", "package for linux-x86_64 has no signature"},
      {"no package for this platform", feedAnswers(windowsOnly), "check",
       "no package for linux-x86_64"},
      {"platforms without this one beside a top-level package", feedAnswers(windowsAndTopLevel),
       "check", "no package for linux-x86_64"},
      {"not JSON", feedAnswers("<html>Service moved</html>"), "check", "not a valid manifest"},
      {"a version that is not text", feedAnswers({{"version", 2}}), "check",
       "not a valid manifest"},
      {"feed answers 503",
       [this] { fault({{"path", "api/app/updater.json"}, {"status", 503}}); }, "check",
       "the server answered with status 503"},
      {"feed drops the connection",
       [this] { fault({{"path", "api/app/updater.json"}, {"drop", true}}); }, "check",
       "cannot download"},
      {"package answers 500",
       [this] { fault({{"path", "api/app/download"}, {"status", 500}}); }, "download",
       "the server answered with status 500"},
      {"package download drops the connection",
       [this] { fault({{"path", "api/app/download"}, {"drop", true}}); }, "download",
       "cannot download"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from no faults and a plain 0.2.0 release. The case's arrange step may then
    // publish 0.2.1 or add a fault.
    service.control("DELETE", "/control/faults");
    publish({{"version", "0.2.0"}});
    c.arrange();
    std::shared_ptr<OfferedUpdate> offered;
    // An empty string means the check succeeded.
    std::string checkFailure = failureOf([&] { offered = check(*updater); });
    if (std::string(c.failsAt) == "check") {
      EXPECT_NE(checkFailure.find(c.message), std::string::npos) << checkFailure;
      EXPECT_EQ(offered, nullptr);
    } else {
      ASSERT_EQ(checkFailure, "");
      ASSERT_NE(offered, nullptr);
      std::string downloadFailure = failureOf([&] { download(*offered); });
      EXPECT_NE(downloadFailure.find(c.message), std::string::npos) << downloadFailure;
      // After a failed download, install refuses because no verified package is held.
      EXPECT_EQ(failureOf([&] { install(*offered); }), "the update has not been downloaded");
    }
    expectOldProgramAlone();
  }

  // The top-level package serves when the feed lists no platforms at all.
  service.control("DELETE", "/control/faults");
  // topLevelOnly carries the address and signature of the plain 0.2.0 release, which the loop
  // republished last. The installed bytes are therefore the service's text for a release published
  // without a package.
  feedAnswers(topLevelOnly)();
  auto offered = check(*updater);
  ASSERT_NE(offered, nullptr);
  download(*offered);
  install(*offered);
  EXPECT_EQ(readAll(target), "Quillmark 0.2.0 update package\n");
}

TEST_F(UpdaterTest, AClosedUpdateKeepsNothingToInstall) {
  publish({{"version", "0.2.0"}});
  auto offered = check(*updater);
  ASSERT_NE(offered, nullptr);
  download(*offered);
  // close drops the downloaded package, so install and a new download both refuse afterwards.
  offered->close();
  EXPECT_EQ(failureOf([&] { install(*offered); }), "the update was closed");
  EXPECT_EQ(failureOf([&] { download(*offered); }), "the update was closed");
  expectOldProgramAlone();
}

TEST_F(UpdaterTest, AFailedInstallLeavesTheOldProgramWhole) {
  publish({{"version", "0.2.0"}});
  auto offered = check(*updater);
  ASSERT_NE(offered, nullptr);
  download(*offered);
  // A folder in the program's place cannot be renamed over, even by root.
  fs::remove(target);
  // The target path becomes a folder holding a subfolder. The install must fail with "cannot
  // write", leave the folder in place, and remove its temporary file, leaving one entry.
  fs::create_directories(target + "/lib");
  std::string failure = failureOf([&] { install(*offered); });
  EXPECT_NE(failure.find("cannot write " + target), std::string::npos) << failure;
  EXPECT_TRUE(fs::is_directory(target + "/lib"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// An install killed while it writes the package leaves the old program whole
// and part of the package in its temporary file beside it; the updater of the
// next start removes that file, and only that one.
TEST_F(UpdaterTest, TheNextStartRemovesWhatAnInstallKilledWhileWritingLeft) {
  // A 1 MiB package, far above the 64 KiB that install_probe lets the child write.
  publish({{"version", "0.2.0"}, {"package", base64Encode(std::string(1 << 20, 'x'))}});
  // Near misses of the temporary-file name: one character short, one too long, and another prefix.
  // None is 20 characters like "quillmark.tmp-XXXXXX", and the next start must keep all three.
  const std::string others[] = {"quillmark.tmp-Ab3dE", "quillmark.tmp-Ab3dE90", "other.tmp-Ab3dE9"};
  for (const std::string& name : others) std::ofstream(folder.path() + "/" + name) << "keep";
  // install_probe checks, downloads and installs from this service over `target`. It is expected
  // to die by SIGKILL once its write reaches the file-size limit.
  testing::ChildProcess install(
      {std::string(QUILLMARK_BIN_DIR) + "/install_probe", service.service().url(), target});
  install.waitForExit(std::chrono::seconds(60));
  // On failure, the child's output and errors show what it printed instead.
  ASSERT_EQ(install.signalled(), SIGKILL) << install.output() << install.errors();
  std::vector<std::string> left;  // the temporary of the install, 64 KiB of the package in it
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    std::string name = entry.path().filename().string();
    // Only names as long as the temporary-file pattern are collected, which excludes the program
    // itself and the three near misses.
    if (name.size() == std::string("quillmark.tmp-XXXXXX").size()) left.push_back(name);
  }
  ASSERT_EQ(left.size(), 1u);
  // The leftover holds exactly the 64 KiB the child was allowed to write.
  EXPECT_EQ(fs::file_size(folder.path() + "/" + left[0]), 64u * 1024);
  EXPECT_EQ(readAll(target), kOldProgram);

  // Building a new updater alone, with no check, removes the leftover.
  updater = updaterAt(std::string(build::kVersion));
  EXPECT_FALSE(fs::exists(folder.path() + "/" + left[0]));
  EXPECT_EQ(readAll(target), kOldProgram);
  for (const std::string& name : others) EXPECT_EQ(readAll(folder.path() + "/" + name), "keep") << name;
}

// AnotherSigningKey comes first among the bases, so it is built before UpdaterTest, and signing()
// can be passed to the UpdaterTest constructor.
class OtherKeyUpdaterTest : private AnotherSigningKey, public UpdaterTest {
 protected:
  OtherKeyUpdaterTest() : UpdaterTest(signing()) {}
};

TEST_F(OtherKeyUpdaterTest, RefusesAPackageSignedByAnotherKey) {
  publish({{"version", "0.2.0"}});
  auto offered = check(*updater);
  ASSERT_NE(offered, nullptr);
  // The service signs with another key while the updater trusts the build's key. The check still
  // offers the update, and the download refuses it.
  std::string failure = failureOf([&] { download(*offered); });
  EXPECT_NE(failure.find("the update package is refused: the signature was made with another key"),
            std::string::npos)
      << failure;
  EXPECT_EQ(failureOf([&] { install(*offered); }), "the update has not been downloaded");
  expectOldProgramAlone();
}

// An updater whose feed lies on a server in front of the development service:
// it passes on the service's feed or answers as a proxy, a captive portal or a
// broken service may. Its whole-exchange limit on the feed is short, so that a
// feed that trickles in ends in seconds.
class FeedInFrontTest : public UpdaterTest {
 protected:
  enum class Feed {
    Passed,              // the service's feed
    EndlessError,        // 503 with an error page that never ends
    Trickling,           // 200 with a body a byte at a time, days long
    PackageAtErrorPage,  // the service's feed, its package at a 404 page that never ends
    PackageDripping,     // the service's feed, its package a byte at a time
  };

  // Builds three feed texts from the service's 0.2.0 manifest. `package` refers into
  // feedOfService, so each url change is already in the next dump.
  FeedInFrontTest() {
    publish({{"version", "0.2.0"}, {"package", base64Encode(kNewProgram)}});
    nlohmann::json feedOfService = manifest();
    passed = feedOfService.dump();
    nlohmann::json& package = feedOfService["platforms"][Updater::kPlatform];
    package["url"] = front.url("package/error");
    packageAtErrorPage = feedOfService.dump();
    package["url"] = front.url("package/dripping");
    packageDripping = feedOfService.dump();

    front.routes().Get("/api/app/updater.json", [this](const httplib::Request&,
                                                       httplib::Response& res) {
      // The feed is read on every request, so a test can switch it between checks.
      switch (feed.load()) {
        case Feed::Passed: return res.set_content(passed, "application/json");
        case Feed::EndlessError: return answerEndlessly(res, 503);
        // One MiB of spaces at one byte per 150 ms takes about 157,000 s, over 43 hours, so only
        // the 2 s whole-exchange limit can end it.
        case Feed::Trickling: return drip(res, std::string(1 << 20, ' '));
        case Feed::PackageAtErrorPage:
          return res.set_content(packageAtErrorPage, "application/json");
        case Feed::PackageDripping: return res.set_content(packageDripping, "application/json");
      }
    });
    front.routes().Get("/package/error", [](const httplib::Request&, httplib::Response& res) {
      answerEndlessly(res, 404);
    });
    front.routes().Get("/package/dripping", [](const httplib::Request&, httplib::Response& res) {
      drip(res, kNewProgram);
    });
    // Started only after every route is registered.
    front.start();
  }

  // Never calls done(), so the body of the error page has no end.
  static void answerEndlessly(httplib::Response& res, int status) {
    res.status = status;
    res.set_chunked_content_provider("text/html", [](std::size_t, httplib::DataSink& sink) {
      static const std::string page = "<p>The service is not available.</p>\n";
      return sink.write(page.data(), page.size());
    });
  }

  // Sends `body` a byte every 150 ms: slow, never silent.
  static void drip(httplib::Response& res, std::string body) {
    res.set_chunked_content_provider(
        "application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
          // The body ends once every byte is sent. The 19 bytes of kNewProgram take about 2.85 s,
          // longer than the 2 s limit on the feed.
          if (offset == body.size()) {
            sink.done();
            return true;
          }
          std::this_thread::sleep_for(150ms);
          return sink.write(body.data() + offset, 1);
        });
  }

  std::string passed;
  std::string packageAtErrorPage;
  std::string packageDripping;
  std::atomic<Feed> feed = Feed::Passed;
  testing::LoopbackServer front;
  // Running version 0.1.10 makes the published 0.2.0 an offer, and wholeMs caps a whole feed
  // exchange at 2,000 ms.
  std::unique_ptr<Updater> fronted = std::make_unique<Updater>(
      updaterSettings(front.url(), build::kUpdatePubkey), "0.1.10", target,
      HttpLimits{.wholeMs = 2'000});
};

// A check ends with the failure, and the updater's worker is free for the next.
TEST_F(FeedInFrontTest, AFeedThatNeverEndsFailsTheCheckAndTheNextCheckWorks) {
  const struct {
    Feed feed;
    const char* message;
  } cases[] = {
      {Feed::EndlessError, "the server answered with status 503"},
      {Feed::Trickling, "timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The 503 fails on its status even though its body never ends, while the trickling 200 fails
    // on the time limit.
    feed = c.feed;
    std::shared_ptr<OfferedUpdate> offered;
    std::string failure = failureOf([&] { offered = check(*fronted); });
    EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
    EXPECT_EQ(offered, nullptr);

    // A good check right after each failure shows the worker was freed.
    feed = Feed::Passed;
    offered = check(*fronted);
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered->version(), "0.2.0");
  }
}

// An error page ends the download at once; a package that is slow but never
// silent downloads past the feed's whole-exchange limit.
TEST_F(FeedInFrontTest, APackageDownloadEndsAtAnErrorPageButNotAtTheFeedsTimeLimit) {
  feed = Feed::PackageAtErrorPage;
  std::shared_ptr<OfferedUpdate> offered = check(*fronted);
  ASSERT_NE(offered, nullptr);
  std::string failure = failureOf([&] { download(*offered); });
  // The 404 ends the download on its status, even though the error page never ends.
  EXPECT_NE(failure.find("the server answered with status 404"), std::string::npos) << failure;
  expectOldProgramAlone();

  feed = Feed::PackageDripping;
  offered = check(*fronted);
  ASSERT_NE(offered, nullptr);
  // The package keeps flowing beyond 2 s and still downloads, so the feed's whole-exchange limit
  // does not apply to it.
  download(*offered);
  install(*offered);
  EXPECT_EQ(readAll(target), kNewProgram);
}

TEST(UpdaterSetup, RefusesAKeyOrFeedItCannotUse) {
  UpdaterSettings settings = updaterSettings("http://127.0.0.1:1/", build::kUpdatePubkey);
  // The pubkey setting holds Base64 of a public-key file. Well-formed Base64 of a bad key file and
  // text that is not Base64 both throw MinisignError when the updater is built.
  settings.pubkey = base64Encode("untrusted comment: key\nnot a key\n");
  EXPECT_THROW(Updater(settings, "1.0.0", "/nowhere"), MinisignError);
  settings.pubkey = "not base64!";
  EXPECT_THROW(Updater(settings, "1.0.0", "/nowhere"), MinisignError);
  settings = updaterSettings("http://127.0.0.1:1/", build::kUpdatePubkey);
  // With no endpoints, the updater cannot be built and throws std::invalid_argument.
  settings.endpoints.clear();
  EXPECT_THROW(Updater(settings, "1.0.0", "/nowhere"), std::invalid_argument);
}

TEST(UpdaterEnd, StopsATransferThatWaitsForAnAnswer) {
  std::binary_semaphore reached{0};
  std::binary_semaphore answer{0};
  testing::LoopbackServer server;
  // `reached` tells the test the request arrived, and the handler then blocks until `answer` is
  // released.
  server.routes().Get("/api/app/updater.json", [&](const httplib::Request&, httplib::Response&) {
    reached.release();
    answer.acquire();  // a server that takes as long as it likes
  });
  server.start();
  testing::VirtualLoop loop;
  auto updater = std::make_unique<Updater>(updaterSettings(server.url(), build::kUpdatePubkey),
                                           "0.1.10", "/nowhere");
  Task<std::shared_ptr<OfferedUpdate>> checking = updater->check();
  reached.acquire();
  // The updater is destroyed while its request still waits for an answer, and the task outlives
  // it.
  updater.reset();  // returns only once the transfer has stopped
  // Releases the server thread blocked in the handler, after the updater has already gone.
  answer.release();
  std::string failure = failureOf([&] { waitForTask(loop, checking); });
  EXPECT_NE(failure.find("the updater stopped"), std::string::npos) << failure;
}

}  // namespace
}  // namespace quillmark
