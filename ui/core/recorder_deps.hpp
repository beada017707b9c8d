// RecorderDeps: the ports and values the root service builds once at start and
// hands to the core. The core reaches the host in no other way, so it runs
// against substitute ports outside the host. The ports live as long as the page
// (they are shared, and the root service keeps the autostart object itself).
#pragma once

#include "ui/ports/autostart.hpp"
#include "ui/ports/fetch.hpp"
#include "ui/ports/file_system_port.hpp"
#include "ui/ports/game_process_probe.hpp"
#include "ui/ports/host_facts.hpp"
#include "ui/ports/memory_release.hpp"
#include "ui/ports/settings_store.hpp"
#include "ui/ports/url_opener.hpp"
#include "ui/ports/window_ports.hpp"

#include <memory>
#include <string>

namespace quillmark {

class TokenVault;
class AppUpdates;

struct RecorderDeps {
  std::string serviceUrl;  // the service root
  std::shared_ptr<FileSystemPort> fs;
  Fetch fetch;
  std::shared_ptr<UrlOpener> opener;
  std::shared_ptr<SettingsStore> store;
  std::shared_ptr<TokenVault> tokens;  // the bearer token
  std::shared_ptr<GameProcessProbe> game;
  std::shared_ptr<Autostart> autostart;
  std::string platform;  // "windows", "macos" or "linux"
  DeviceName deviceName;
  std::shared_ptr<AppUpdates> appUpdates;  // optional: without it there is no app updater
  std::shared_ptr<WindowVisibility> window;  // optional: without it the window counts as hidden
  MemoryRelease releaseMemory;  // optional: without it freed memory stays with the allocator
};

}  // namespace quillmark
