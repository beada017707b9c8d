// Feeds arbitrary paths and URLs to the grants and checks that nothing they let
// through could lead anywhere else once the operating system or a browser reads it:
// a written path always lies below an Interface folder of a flavor folder, and a
// fetched URL always lies below the service's api/ path, dot segments resolved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/grants.hpp"
#include "ui/text/text_case.hpp"
#include "ui/text/url.hpp"

namespace {

using namespace quillmark;

const Capability& capability() {
  static const Capability built =
      mainCapability("https://svc.example/root/", "https://chat.example/invite");
  return built;
}

void check(bool holds) {
  if (!holds) std::abort();
}

void checkPath(const std::string& path, PathStyle style) {
  bool read = capability().scope(1).allowsPath(path, {}, style);
  bool write = capability().scope(8).allowsPath(path, {}, style);
  if (!read && !write) return;
  auto parts = cleanPathParts(path, style);
  check(parts.has_value());
  if (write) {
    check(read);
    check(parts->size() >= 5 && toLowerText((*parts)[4]) == "interface");
  }
}

void checkUrl(const std::string& url) {
  if (!capability().scope(12).allowsUrl(url)) {
    if (capability().scope(17).allowsUrl(url)) {
      check(urlOrigin(url) == "https://chat.example" && parseUrlReference(url)->path == "/invite");
    }
    return;
  }
  check(capability().scope(17).allowsUrl(url));
  check(urlOrigin(url) == "https://svc.example");
  auto resolved = resolveUrl(url, url);
  check(resolved.has_value());
  check(parseUrlReference(*resolved)->path.starts_with("/root/api/"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: checkPath(text, PathStyle::Posix); break;
    case 1: checkPath(text, PathStyle::Windows); break;
    default: checkUrl(text); break;
  }
  return 0;
}
