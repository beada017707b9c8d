/*
 * Builds the updater settings. The feed path is appended to `serviceUrl` as it is, so the root
 * must end in "/".
 */
#include "config/updater_settings.hpp"

namespace quillmark {

UpdaterSettings updaterSettings(std::string_view serviceUrl, std::string_view pubkey) {
  return {
      .endpoints = {std::string(serviceUrl) + "api/app/updater.json"},
      .pubkey = std::string(pubkey),
      .windowsInstallMode = "quiet",
  };
}

}  // namespace quillmark
