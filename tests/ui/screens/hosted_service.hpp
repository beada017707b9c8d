// The root service inside a host made of fakes: the core's fake ports and
// the shell's (window, tray, command line without flags, folder dialog). No
// stored folder, and no token unless the test gives one, so the core's start
// asks nothing of the service by itself.
#pragma once

#include "tests/support/fake_app_updates.hpp"
#include "tests/support/fake_ports.hpp"
#include "tests/support/fake_shell_ports.hpp"
#include "tests/support/fake_token_vault.hpp"
#include "tests/ui/screens/screen_fixture.hpp"
#include "ui/core/recorder_service.hpp"
#include "ui/shell/tray.hpp"

#include <memory>
#include <optional>
#include <string>

namespace quillmark::testing {

struct HostedService {
  explicit HostedService(std::shared_ptr<FakeTokenVault> vault = std::make_shared<FakeTokenVault>()) {
    RecorderDeps deps = ports.deps();
    deps.tokens = std::move(vault);
    deps.appUpdates = updates;
    service.emplace(exampleSettings(), RecorderHost{std::move(deps), window, tray, commandLine, folders, page});
  }
  // The core's timers end, so that the loop comes to rest.
  ~HostedService() {
    if (Recorder* core = service->recorder()) core->stop();
  }

  std::string url(const std::string& path) const { return exampleSettings().serviceUrl + path; }

  FakePorts ports;
  std::shared_ptr<FakeAppUpdates> updates = std::make_shared<FakeAppUpdates>();
  FakeAppWindow window;
  FakeTrayHost trayHost;
  FakeProcessControl process;
  Tray tray{trayHost, window, process};
  FakeCommandLine commandLine;
  FakeFolderChooser folders;
  PageEvents page;
  std::optional<RecorderService> service;
};

}  // namespace quillmark::testing
