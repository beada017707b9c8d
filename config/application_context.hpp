// ApplicationContext: the one declarative record the host is built from. `run`
// makes it once per process with build_context, on the configuration thread, and
// hands it to the window shell; after that it is only read, from any thread and
// without locking. It holds who the program is, its one window, the security
// policy, the grants, the settings of the command-line service and the updater,
// the default window icon, and the page's embedded files.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/bundle_settings.hpp"
#include "config/command_line.hpp"
#include "config/grants.hpp"
#include "config/package_identity.hpp"
#include "config/security_policy.hpp"
#include "config/updater_settings.hpp"
#include "config/window_definition.hpp"
#include "config/window_icon.hpp"

namespace quillmark {

// The page's files as the build embedded them, and the policy hash sources
// ("'sha256-<Base64>'") of their scripts, which the shell adds to the policy.
struct EmbeddedAssets {
  // Path with a leading "/" to the file's bytes as stored; the bytes live in
  // static storage.
  std::map<std::string, std::string_view, std::less<>> files;
  std::vector<std::string> scriptHashes;  // the script files
  std::map<std::string, std::vector<std::string>, std::less<>> inlineScriptHashes;  // by page
};

struct ServiceSettings {
  CommandLineDeclaration commandLine;
  UpdaterSettings updater;
};

struct ApplicationContext {
  PackageIdentity package;
  std::vector<WindowDefinition> windows;  // exactly one, "main"
  SecurityPolicy security;
  BundleSettings bundle;
  Capability capability;  // the grants of window "main"
  ServiceSettings services;
  std::optional<RgbaImage> defaultWindowIcon;
  EmbeddedAssets assets;
};

// Reads nothing from outside the program.
ApplicationContext build_context(EmbeddedAssets assets);

}  // namespace quillmark
