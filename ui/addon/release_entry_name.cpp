#include "ui/addon/release_entry_name.hpp"

#include <algorithm>
#include <array>

#include "ui/addon/release_zip.hpp"
#include "ui/text/text_case.hpp"
#include "ui/text/utf8_text.hpp"

namespace quillmark {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isAscii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Text in the name's own encoding: UTF-8 when it says so, else plain ASCII (an
// unzipper would read anything else as a code page of its choosing).
bool isPlainText(std::string_view name, bool utf8Flag) {
  if (name.find('\0') != std::string_view::npos) return false;
  return utf8Flag ? isWellFormedUtf8(name) : isAscii(name);
}

// Windows opens a device, not a file, under these names, with any extension.
bool isDeviceName(std::string_view segment) {
  constexpr std::array<std::string_view, 4> kPlain = {"con", "prn", "aux", "nul"};
  constexpr std::array<std::string_view, 13> kNumbered = {
      "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
  std::string_view stem = segment.substr(0, segment.find('.'));
  while (stem.ends_with(' ')) stem.remove_suffix(1);
  const std::string lower = toLowerText(stem);
  if (std::ranges::find(kPlain, lower) != kPlain.end()) return true;
  if (!lower.starts_with("com") && !lower.starts_with("lpt")) return false;
  return std::ranges::find(kNumbered, std::string_view(lower).substr(3)) != kNumbered.end();
}

// A segment that Windows would write under another name or not as a file: one
// that ends in a dot or a blank (so "." and ".." too), holds a colon, or is a
// device.
bool isUnsafeSegment(std::string_view segment) {
  return segment.ends_with('.') || segment.ends_with(' ') ||
         segment.find(':') != std::string_view::npos || isDeviceName(segment);
}

}  // namespace

std::string shownEntryName(std::string_view name) {
  std::string shown = wellFormedUtf8(name);
  for (std::size_t at = shown.find('\0'); at != std::string::npos; at = shown.find('\0', at)) {
    shown.replace(at, 1, kReplacement);
  }
  return shown;
}

void refuseUnsafePath(std::string_view name) {
  throw BadReleaseError("The zip holds an unsafe path: " + shownEntryName(name));
}

std::vector<std::string> releaseEntrySegments(std::string_view name, bool utf8Flag) {
  // A colon anywhere also refuses a drive letter at the start.
  if (!isPlainText(name, utf8Flag) || name.find('\\') != std::string_view::npos ||
      name.starts_with('/')) {
    refuseUnsafePath(name);
  }
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = std::min(name.find('/', start), name.size());
    std::string_view segment = name.substr(start, end - start);
    if (!segment.empty()) {
      if (isUnsafeSegment(segment)) refuseUnsafePath(name);
      segments.emplace_back(segment);
    }
    start = end + 1;
  }
  return segments;
}

}  // namespace quillmark
