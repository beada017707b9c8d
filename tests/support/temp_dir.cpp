/*
 * Makes a unique folder from a mkdtemp pattern under the system temporary folder and removes it
 * with all contents in the destructor, first giving the owner full rights on every entry.
 */
#include "tests/support/temp_dir.hpp"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace quillmark::testing {

TempDir::TempDir() {
  // mkdtemp replaces the XXXXXX in the buffer, so the pattern becomes the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "quillmark-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Errors are collected and ignored, so the destructor never throws and removes what it can.
  std::error_code ignored;
  // Restore permissions a test may have taken away, so everything can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Each directory gains rights as it is visited, before the iterator descends into it, so
    // folders made unreadable can still be entered and emptied.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace quillmark::testing
