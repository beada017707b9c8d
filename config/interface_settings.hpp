// The build settings the interface reads: the recordings service's root (an
// absolute URL ending in "/"), the community invite link, the host of the class
// and specialisation icons and the token vault's pass phrase. The HTTP and opener
// grants, the update feed and the page's image sources are built from the first
// three, so the interface can never talk to, link to or show images from another
// host than the one it is allowed. The pass phrase opens the vault files that
// existing installations made; it is never shown, logged or written anywhere.
#pragma once

#include <string_view>

namespace quillmark {

struct InterfaceSettings {
  std::string_view serviceUrl;
  std::string_view discordInvite;
  std::string_view iconHost;  // an origin: scheme and host ("https://host")
  std::string_view vaultPassword;
};

InterfaceSettings interfaceSettings();

}  // namespace quillmark
