// The build settings the interface reads: the recordings service's root (an
// absolute URL ending in "/") and the community invite link. The HTTP and opener
// grants and the update feed are built from these same values, so the interface
// can never talk to, or link to, another service than the one it is allowed.
#pragma once

#include <string_view>

namespace quillmark {

struct InterfaceSettings {
  std::string_view serviceUrl;
  std::string_view discordInvite;
};

InterfaceSettings interfaceSettings();

}  // namespace quillmark
