// SavedText: the owned UTF-8 text of a saved value or map key, in 8 bytes.
// Texts of up to 7 bytes (most keys) live inside the object; longer ones in one
// block of exactly their size (saved_block.hpp). It reads as a std::string_view and converts
// to std::string, so code written for either takes it. Copies are deep; a
// moved-from text is empty.
#pragma once

#include "ui/savedvars/saved_block.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace quillmark {

class SavedText {
 public:
  SavedText() noexcept : bytes_{kInlineFlag} {}
  SavedText(std::string_view text) : SavedText(text, nullptr) {}
  // A text whose block, if it needs one, comes from the pool.
  SavedText(std::string_view text, SavedBlockPool* pool) : bytes_{} {
    if (text.size() > kInlineMax) {
      placeInBlock(text, pool);
      return;
    }
    // The bytes in one word: two loads that may overlap cover 4 to 7 bytes,
    // three single bytes 1 to 3. The word's unused bytes stay zero.
    const std::size_t n = text.size();
    const auto* from = reinterpret_cast<const unsigned char*>(text.data());
    std::uint64_t word = 0;
    if (n >= 4) {
      std::uint32_t head;
      std::uint32_t tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + n - 4, 4);
      word = head | std::uint64_t{tail} << (8 * (n - 4));
    } else if (n > 0) {
      word = from[0] | std::uint64_t{from[n / 2]} << (8 * (n / 2)) | std::uint64_t{from[n - 1]} << (8 * (n - 1));
    }
    word = word << 8 | (n << 1 | kInlineFlag);
    std::memcpy(bytes_, &word, sizeof word);
  }
  // A text of up to 7 bytes that more readable bytes follow, 8 in all: its
  // word is one load with the bytes behind it cleared.
  static SavedText shortFollowed(const char* text, std::size_t n) {
    std::uint64_t word;
    std::memcpy(&word, text, sizeof word);
    word = (word & ((std::uint64_t{1} << (8 * n)) - 1)) << 8 | (n << 1 | kInlineFlag);
    SavedText made;
    std::memcpy(made.bytes_, &word, sizeof word);
    return made;
  }
  SavedText(const std::string& text) : SavedText(std::string_view(text)) {}
  SavedText(const char* text) : SavedText(std::string_view(text)) {}
  SavedText(const SavedText& other) : SavedText(other.view()) {}
  SavedText(SavedText&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    std::memcpy(other.bytes_, kEmpty, sizeof bytes_);
  }
  SavedText& operator=(SavedText other) noexcept {
    unsigned char held[sizeof bytes_];
    std::memcpy(held, bytes_, sizeof bytes_);
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    std::memcpy(other.bytes_, held, sizeof bytes_);
    return *this;
  }
  ~SavedText() {
    if (!isInline()) releaseSavedBlock(block());
  }

  const char* data() const { return isInline() ? reinterpret_cast<const char*>(bytes_ + 1) : block() + kSizeBytes; }
  std::size_t size() const {
    if (isInline()) return bytes_[0] >> 1;
    std::uint32_t size;
    std::memcpy(&size, block(), kSizeBytes);
    return size;
  }
  bool empty() const { return size() == 0; }

  std::string_view view() const { return {data(), size()}; }
  operator std::string_view() const { return view(); }
  operator std::string() const { return std::string(view()); }

  // A number that equal texts share, cheap to take: an inline text's word
  // itself, or a longer text's length with its first and last bytes.
  std::uint64_t sketch() const {
    std::uint64_t word;
    std::memcpy(&word, bytes_, sizeof word);
    if (isInline()) return word;
    const char* text = block() + kSizeBytes;
    const std::size_t n = size();
    return n + 13 * static_cast<unsigned char>(text[0]) + 7 * static_cast<unsigned char>(text[n - 1]);
  }

  // Inline texts keep their unused bytes zero, so equal inline texts have equal
  // bytes, and a text never shares its heap block.
  friend bool operator==(const SavedText& a, const SavedText& b) {
    if (std::memcmp(a.bytes_, b.bytes_, sizeof a.bytes_) == 0) return true;
    return !a.isInline() && !b.isInline() && a.view() == b.view();
  }
  friend bool operator==(const SavedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SavedText& a, const char* b) { return a.view() == b; }
  friend bool operator==(const SavedText& a, const std::string& b) { return a.view() == b; }
  friend std::string operator+(std::string_view a, const SavedText& b) { return std::string(a) += b.view(); }
  friend std::string operator+(const SavedText& a, std::string_view b) { return std::string(a.view()) += b; }
  friend std::ostream& operator<<(std::ostream& out, const SavedText& text);

 private:
  // The first byte tells the forms apart: odd for an inline text (its length
  // times two, plus one), even for the low byte of an aligned block pointer.
  static_assert(std::endian::native == std::endian::little);
  static constexpr unsigned char kInlineFlag = 1;
  static constexpr std::size_t kInlineMax = 7;
  static constexpr std::size_t kSizeBytes = sizeof(std::uint32_t);
  static constexpr unsigned char kEmpty[8] = {kInlineFlag};

  void placeInBlock(std::string_view text, SavedBlockPool* pool);
  bool isInline() const { return (bytes_[0] & kInlineFlag) != 0; }
  char* block() const {
    char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }

  alignas(8) unsigned char bytes_[8];
};

}  // namespace quillmark
