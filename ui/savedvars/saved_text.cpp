/*
 * Stores a text in one saved block, its length as uint32 bytes followed by its characters, and
 * copies the block's address into bytes_.
 */
#include "ui/savedvars/saved_text.hpp"

#include <limits>
#include <ostream>
#include <stdexcept>

namespace quillmark {

void SavedText::placeInBlock(std::string_view text, SavedBlockPool* pool) {
  // The length is kept as a uint32, so longer text cannot be stored.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("text too long");
  // Blocks are aligned to 8, so the pointer's low bit is clear.
  char* p = static_cast<char*>(allocateSavedBlock(kSizeBytes + text.size(), pool));
  auto size = static_cast<std::uint32_t>(text.size());
  std::memcpy(p, &size, kSizeBytes);
  std::memcpy(p + kSizeBytes, text.data(), text.size());
  std::memcpy(bytes_, &p, sizeof p);
}

std::ostream& operator<<(std::ostream& out, const SavedText& text) { return out << text.view(); }

}  // namespace quillmark
