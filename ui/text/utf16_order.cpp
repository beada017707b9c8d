#include "ui/text/utf16_order.hpp"

#include <algorithm>

namespace quillmark {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The first byte of a UTF-8 sequence tells which plane range the character is in.
bool isSupplementaryLead(unsigned char c) { return c >= 0xF0; }
bool isHighBmpLead(unsigned char c) { return c == 0xEE || c == 0xEF; }  // U+E000..U+FFFF

}  // namespace

int compareUtf16(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  if (i == n) return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);

  // Step back to the start of the character in which the texts differ.
  std::size_t start = i;
  while (start > 0 && isContinuation(static_cast<unsigned char>(a[start]))) --start;
  auto leadA = static_cast<unsigned char>(a[start]);
  auto leadB = static_cast<unsigned char>(b[start]);
  int byteOrder = static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  if ((isSupplementaryLead(leadA) && isHighBmpLead(leadB)) ||
      (isHighBmpLead(leadA) && isSupplementaryLead(leadB))) {
    return -byteOrder;  // a surrogate (D800..DFFF) sorts below E000..FFFF
  }
  return byteOrder;
}

}  // namespace quillmark
