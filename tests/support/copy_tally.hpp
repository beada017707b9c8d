// CopyTally: a value that counts the copies made of it, for tests of what moves
// a result on its way and what copies it.
#pragma once

#include <string>
#include <utility>

namespace quillmark::testing {

struct CopyTally {
  explicit CopyTally(std::string theText = {}) : text(std::move(theText)) {}
  CopyTally(const CopyTally& other) : text(other.text), copies(other.copies + 1) {}
  CopyTally(CopyTally&&) noexcept = default;
  CopyTally& operator=(const CopyTally&) = delete;
  CopyTally& operator=(CopyTally&&) = delete;

  std::string text;
  int copies = 0;
};

}  // namespace quillmark::testing
