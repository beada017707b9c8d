// The core's tests share this: a Recorder over fake ports and a scripted
// service on virtual time, with a Forever game folder that the test may store
// as the chosen one, and the service's answers the core's start asks for.
#pragma once

#include "tests/support/fake_app_updates.hpp"
#include "tests/support/fake_ports.hpp"
#include "tests/support/fake_token_vault.hpp"
#include "tests/support/frames_checked_test.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"
#include "tests/ui/service/account_fixture.hpp"
#include "tests/ui/service/stream_script.hpp"
#include "tests/ui/upload/upload_fixture.hpp"
#include "ui/core/recorder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::testing {

inline const std::string kAppEventsUrl = std::string(kServiceRoot) + "api/events/app";
inline const std::string kLatestUrl = std::string(kServiceRoot) + "api/addon/latest";
inline const std::string kTesterUrl = std::string(kServiceRoot) + "api/me/tester";
inline const std::string kAddonToc = std::string(kGame) + "/Interface/AddOns/Quillmark/Quillmark.toc";
inline const AccountUser kTesterOn{"7", "Nim", "discord", true};
inline const AccountUser kTesterOff{"7", "Nim", "discord", false};

class RecorderTest : public FramesCheckedTest {
 protected:
  ~RecorderTest() override {
    if (core) {
      core->stop();
      loop.runReady();
    }
  }

  void build() {
    RecorderDeps deps = ports.deps(kServiceRoot);
    deps.tokens = vault;
    deps.appUpdates = updates;
    core = std::make_unique<Recorder>(std::move(deps));
  }
  void start() { runTask(loop, core->start()); }

  // The Forever folder as the stored choice, with the addon installed and one
  // settled saved-data file of the account.
  void chooseGame() {
    ports.store->values["client"] = {
        {"path", kGame}, {"folderName", "_forever_"}, {"buildVersion", "1.15.2"}, {"game", "forever"}};
    ports.fs->addFile(kAddonToc, "## Version: 1.2\n");
    ports.fs->addFile(kAccountFile, playedData(), loop.nowMs() - 60'000);
  }

  // The game folder chooseGame() stores, as a detection offers it.
  static FolderCandidate gameCandidate() {
    FolderCandidate candidate;
    candidate.path = kGame;
    candidate.folderName = "_forever_";
    candidate.buildVersion = "1.15.2";
    candidate.flavor = "wowf";
    candidate.verdict = Verdict::Yes;
    return candidate;
  }

  void meAnswers(const AccountUser& user) { fetch().answer("GET", kMeUrl, 200, userJson(user).dump()); }
  // The addon check finds the installed version current.
  void latestIs(const std::string& version) {
    fetch().answer("GET", kLatestUrl, 200,
                   nlohmann::json{{"version", version}, {"url", "api/addon/files/q.zip"},
                                  {"size", 1}, {"sha256", std::string(64, '0')}}
                       .dump());
  }
  // The service holds nothing for the account's file and takes it whole.
  void acceptsWhole() {
    fetch().answer("GET", cursorUrl("account"), 404, R"({"error":"none"})");
    fetch().answer("POST", kUploadsUrl, 200, R"({"id":"u1","duplicate":false})");
  }

  ScriptedFetch& fetch() { return *ports.fetch; }
  // "METHOD url" of every request so far.
  std::vector<std::string> asked() const {
    std::vector<std::string> all;
    for (const auto& request : ports.fetch->requests()) all.push_back(request.request.method + " " + request.url);
    return all;
  }
  int askedFor(const std::string& what) const {
    std::vector<std::string> all = asked();
    return static_cast<int>(std::count(all.begin(), all.end(), what));
  }
  AccountStatus accountState() { return core->account().state().value().state; }
  EventStreamState streamState() { return core->stream().state().value(); }
  int appChecks() const {
    return static_cast<int>(std::count(updates->calls.begin(), updates->calls.end(), "check"));
  }

  VirtualLoop loop;
  FakePorts ports;
  std::shared_ptr<FakeTokenVault> vault = std::make_shared<FakeTokenVault>();
  std::shared_ptr<FakeAppUpdates> updates = std::make_shared<FakeAppUpdates>();
  StreamScript appStream{*ports.fetch, loop, "GET", kAppEventsUrl};
  std::unique_ptr<Recorder> core;
};

}  // namespace quillmark::testing
