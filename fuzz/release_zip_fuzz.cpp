// Feeds arbitrary bytes to the release archive check. It must never crash, and
// it ends either in content whose every path stays below its top folder or in a
// refusal of the release.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/game/release_zip.hpp"
#include "ui/service/errors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    for (const quillmark::ReleaseFolder& folder : quillmark::checkReleaseZip(bytes)) {
      for (const quillmark::ReleaseFile& file : folder.files) {
        std::string_view path = file.path;
        if (path.empty() || path.starts_with('/') || path.find("..") == 0 ||
            path.find("/../") != std::string_view::npos || path.find('\\') != std::string_view::npos) {
          std::abort();
        }
      }
    }
  } catch (const quillmark::BadReleaseError&) {
  }
  return 0;
}
