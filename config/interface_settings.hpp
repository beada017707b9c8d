// The build settings the interface reads: the recordings service's root (an
// absolute URL ending in "/"), the community invite link and the host of the
// class and specialisation icons. The HTTP and opener grants, the update feed
// and the page's image sources are built from these same values, so the
// interface can never talk to, link to or show images from another host than
// the one it is allowed.
#pragma once

#include <string_view>

namespace quillmark {

struct InterfaceSettings {
  std::string_view serviceUrl;
  std::string_view discordInvite;
  std::string_view iconHost;
};

InterfaceSettings interfaceSettings();

}  // namespace quillmark
