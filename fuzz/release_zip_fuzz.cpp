// Feeds arbitrary bytes to the release archive check. It must never crash, and
// it ends either in content whose every path stays below its top folder, is
// well-formed text without a NUL and meets no other where letter case does not
// count, or in a refusal of the release. The raw directory reader and the local
// header check see every input first, also the many that libzip refuses before
// the release check would reach them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "ui/addon/release_zip.hpp"
#include "ui/addon/zip_directory.hpp"
#include "ui/addon/zip_local_headers.hpp"
#include "ui/text/text_case.hpp"
#include "ui/text/utf8_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using quillmark::CentralDirectory;
  if (std::optional<CentralDirectory> directory = quillmark::readCentralDirectory(bytes)) {
    quillmark::findLocalDisagreement(bytes, *directory);
  }
  try {
    std::set<std::string> folded;
    for (const quillmark::ReleaseFolder& folder : quillmark::checkReleaseZip(bytes)) {
      for (const quillmark::ReleaseFile& file : folder.files) {
        std::string_view path = file.path;
        if (path.empty() || path.starts_with('/') || path.find("..") == 0 ||
            path.find("/../") != std::string_view::npos ||
            path.find('\\') != std::string_view::npos ||
            path.find('\0') != std::string_view::npos || !quillmark::isWellFormedUtf8(path) ||
            !folded.insert(quillmark::foldCase(folder.name + "/" + file.path)).second) {
          std::abort();
        }
      }
    }
  } catch (const quillmark::BadReleaseError&) {
  }
  return 0;
}
