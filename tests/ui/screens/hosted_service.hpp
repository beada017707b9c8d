// The root service inside a host made of fakes: the core's fake ports, a
// window whose close behaviour can hold the start, a tray, a command line
// without flags and a folder dialog that answers what the test set. No token
// and no stored folder, so the core's start asks nothing of the service.
#pragma once

#include "tests/support/fake_app_updates.hpp"
#include "tests/support/fake_ports.hpp"
#include "tests/support/fake_token_vault.hpp"
#include "tests/ui/screens/screen_fixture.hpp"
#include "ui/core/recorder_service.hpp"
#include "ui/shell/tray.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::testing {

class HostedWindow final : public AppWindow {
 public:
  Task<bool> isVisible() override { co_return false; }
  Task<void> show() override { return readyTask(); }
  Task<void> hide() override { return readyTask(); }
  Task<void> minimize() override { return readyTask(); }
  Task<void> unminimize() override { return readyTask(); }
  Task<void> setFocus() override { return readyTask(); }
  Task<void> close() override { return readyTask(); }
  // Held while `hold` is set: the start waits at its first step.
  Task<void> onCloseRequested(CloseListener) override { return hold ? hold->task() : readyTask(); }

  std::optional<Deferred<void>> hold;
};

class HostedTrayArea final : public NotificationArea {
 public:
  class Icon final : public TrayIcon {
   public:
    Task<void> setTooltip(std::string) override { return readyTask(); }
    Task<void> remove() override { return readyTask(); }
  };
  Task<std::shared_ptr<TrayIcon>> createIcon(TrayIconOptions, MouseListener, MenuListener) override {
    ++created;
    return readyTask<std::shared_ptr<TrayIcon>>(std::make_shared<Icon>());
  }
  int created = 0;
};

class HostedProcess final : public ProcessControl {
 public:
  Task<void> exit(int) override { return readyTask(); }
  Task<void> relaunch() override { return readyTask(); }
};

class NoFlags final : public ParsedCommandLine {
 public:
  Task<CommandLineMatches> matches() override { return readyTask(CommandLineMatches{}); }
};

class AnsweringFolderDialog final : public FolderChooser {
 public:
  Task<std::optional<std::string>> chooseFolder(std::string title) override {
    titles.push_back(std::move(title));
    return readyTask(answer);
  }
  std::vector<std::string> titles;
  std::optional<std::string> answer;  // none: cancelled
};

struct HostedService {
  explicit HostedService(RecorderSettings settings = exampleSettings()) {
    RecorderDeps deps = ports.deps();
    deps.tokens = std::make_shared<FakeTokenVault>();
    deps.appUpdates = updates;
    service.emplace(std::move(settings), RecorderHost{std::move(deps), window, tray, commandLine, folders, page});
  }
  // The core's timers end, so that the loop comes to rest.
  ~HostedService() {
    if (Recorder* core = service->recorder()) core->stop();
  }

  FakePorts ports;
  std::shared_ptr<FakeAppUpdates> updates = std::make_shared<FakeAppUpdates>();
  HostedWindow window;
  HostedTrayArea trayArea;
  HostedProcess process;
  Tray tray{trayArea, window, process};
  NoFlags commandLine;
  AnsweringFolderDialog folders;
  PageEvents page;
  std::optional<RecorderService> service;
};

}  // namespace quillmark::testing
