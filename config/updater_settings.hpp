// Where the self-updater looks for updates and how it trusts them: one feed on the
// recordings service (the same address for every platform and version), the
// minisign public key that update packages must be signed with, and the Windows
// installer's mode. The updater fetches the feed with its own HTTP client; the
// HTTP grants do not apply to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  // Base64 of a minisign public-key file: a comment line naming the key's id, and
  // the line with the Ed25519 key.
  std::string pubkey;
  std::string windowsInstallMode;
};

// The settings for the service root `serviceUrl` (ending in "/") and `pubkey`.
UpdaterSettings updaterSettings(std::string_view serviceUrl, std::string_view pubkey);

}  // namespace quillmark
