// FakeAppUpdates: the app-update port for unit tests. `offered` is what the
// feed offers (none: nothing newer); each call is written to `calls` ("check",
// "download 0.2.0", "install 0.2.0", "close 0.2.0", "relaunch"). Answers come on
// a later turn of the loop. A check can be held open on `checkGate` until the
// test resolves it. Loop thread only.
#pragma once

#include "ui/async/task.hpp"
#include "ui/ports/app_updates.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillmark::testing {

class FakeAppUpdates final : public AppUpdates {
 public:
  Task<std::string> currentVersion() override;
  Task<std::shared_ptr<UpdateHandle>> check() override;
  Task<void> relaunch() override;

  std::optional<std::string> current = "0.1.10";  // none: the host cannot tell
  std::optional<std::string> offered;
  bool failCheck = false;
  std::optional<Deferred<void>> checkGate;
  // Versions whose download or install fails, with "no network" or "disk full".
  std::set<std::string> failDownload;
  std::set<std::string> failInstall;
  // Runs as an install begins, to look at the world at that moment.
  std::function<void()> onInstall;
  std::vector<std::string> calls;
};

}  // namespace quillmark::testing
