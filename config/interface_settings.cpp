/*
 * Copies the four compiled-in build constants into the record that the interface, the grants and
 * the page policy are built from.
 */
#include "config/interface_settings.hpp"

#include "quillmark/build_settings.hpp"

namespace quillmark {

InterfaceSettings interfaceSettings() {
  return {.serviceUrl = build::kServiceUrl,
          .discordInvite = build::kDiscordInvite,
          .iconHost = build::kIconHost,
          .vaultPassword = build::kVaultPassword};
}

}  // namespace quillmark
