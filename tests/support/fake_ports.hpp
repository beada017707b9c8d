// Fakes of the small ports, and FakePorts, a RecorderDeps made of fakes for the
// core's unit tests. Each fake records what it was asked, answers what the test
// set, and fails with `failure` when that is set; answers come on a later turn
// of the loop. Loop thread only.
#pragma once

#include "tests/support/fake_file_system.hpp"
#include "tests/support/memory_settings_store.hpp"
#include "tests/support/scripted_fetch.hpp"
#include "ui/core/recorder_deps.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::testing {

class FakeUrlOpener final : public UrlOpener {
 public:
  Task<void> openUrl(std::string url) override;

  std::vector<std::string> opened;
  std::optional<std::string> failure;
};

class FakeGameProbe final : public GameProcessProbe {
 public:
  Task<std::optional<bool>> isRunning() override;
  // Answers the questions held back so far with `answer`.
  void release();

  std::optional<bool> answer;  // none: it cannot be told
  int asked = 0;
  // Holds every answer back until release(), as a probe that takes its time.
  bool hold = false;

 private:
  std::vector<Deferred<std::optional<bool>>> held_;
};

class FakeAutostart final : public Autostart {
 public:
  Task<bool> isEnabled() override;
  Task<void> enable() override;
  Task<void> disable() override;

  bool enabled = false;
  int enables = 0;
  int disables = 0;
  std::optional<std::string> failure;
};

// The current window: visibility and the title bar's controls. close() only
// records the request; what answers it is the code under test.
class FakeWindow final : public WindowVisibility, public WindowControls {
 public:
  Task<bool> isVisible() override;
  Task<void> minimize() override;
  Task<void> close() override;

  bool visible = false;
  int minimized = 0;
  int closeRequests = 0;
  std::optional<std::string> failure;
};

struct FakePorts {
  std::shared_ptr<FakeFileSystem> fs = std::make_shared<FakeFileSystem>();
  std::shared_ptr<ScriptedFetch> fetch = std::make_shared<ScriptedFetch>();
  std::shared_ptr<FakeUrlOpener> opener = std::make_shared<FakeUrlOpener>();
  std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
  std::shared_ptr<FakeGameProbe> game = std::make_shared<FakeGameProbe>();
  std::shared_ptr<FakeAutostart> autostart = std::make_shared<FakeAutostart>();
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
  std::string platform = "linux";
  std::string deviceName = "test computer";

  // The record for the core, with these fakes; `tokens` and `appUpdates` are
  // left for the test to fill in.
  RecorderDeps deps(std::string serviceUrl = "http://127.0.0.1:47831/") const;
};

}  // namespace quillmark::testing
