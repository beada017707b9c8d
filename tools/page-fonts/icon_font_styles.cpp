/*
 * Cuts the icon package's per-weight sheets down rule by rule, where a rule runs from the end of
 * the previous one through the next "{" and its first "}". Faces keep only their WOFF2 source,
 * glyph rules survive only for the wanted glyphs, and every other rule is copied. A found flag per
 * wanted glyph is shared across all sheets, and each sheet gets its own code-point list. A glyph
 * missing from every sheet throws only after all sheets are read.
 */
#include "tools/page-fonts/icon_font_styles.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace quillmark::pagefonts {

namespace {

constexpr std::string_view kFace = "@font-face";
constexpr std::string_view kSpace = " \t\r\n";

std::string_view trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(kSpace);
  // All-white-space text trims to an empty view.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The one WOFF2 entry of a `src` list: "url(...) format("woff2")".
std::string woff2Source(std::string_view sources) {
  std::size_t start = 0;
  while (start < sources.size()) {
    std::size_t end = sources.find(',', start);
    if (end == std::string_view::npos) end = sources.size();
    std::string_view entry = trim(sources.substr(start, end - start));
    if (entry.find("format(\"woff2\")") != std::string_view::npos ||
        entry.find("format('woff2')") != std::string_view::npos) {
      return std::string(entry);
    }
    start = end + 1;
  }
  throw std::runtime_error("an icon font face has no WOFF2 source");
}

// A face block, from "@font-face" to its "}", with `src` cut to its WOFF2 entry.
std::string trimFace(std::string_view face) {
  std::size_t src = face.find("src:");
  if (src == std::string_view::npos) throw std::runtime_error("an icon font face has no WOFF2 source");
  std::size_t valueStart = src + 4;
  std::size_t valueEnd = face.find(';', valueStart);
  // The face slice ends at its "}", so a last declaration without ";" ends there and the "}" is
  // kept.
  if (valueEnd == std::string_view::npos) valueEnd = face.size() - 1;
  return std::string(face.substr(0, valueStart)) + " " +
         woff2Source(face.substr(valueStart, valueEnd - valueStart)) + std::string(face.substr(valueEnd));
}

// The weight and name of a glyph rule's selector ".ph-bold.ph-minus:before";
// none for any other rule.
std::optional<GlyphClasses> glyphOfSelector(std::string_view selector) {
  constexpr std::string_view kBefore = ":before";
  if (!selector.starts_with('.') || !selector.ends_with(kBefore)) return std::nullopt;
  selector.remove_prefix(1);
  selector.remove_suffix(kBefore.size());
  // Example: ".ph-bold.ph-minus:before" is stripped to "ph-bold.ph-minus", and the ".ph-" at index
  // 7 splits it into weight "ph-bold" and name "minus".
  std::size_t dot = selector.find(".ph-");
  // Any further class, colon, space or comma after the name means the selector is not a single
  // glyph rule.
  if (dot == std::string_view::npos || selector.find_first_of(".: ,", dot + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  return GlyphClasses{selector.substr(0, dot), selector.substr(dot + 4)};
}

// The code point of a glyph rule's body: content: "\e4f6".
char32_t codePointOfRule(std::string_view body, std::string_view selector) {
  std::size_t content = body.find("content:");
  // Searched from "content:", so an earlier backslash-quote in the body is not taken. If
  // "content:" is missing, open and close both become npos.
  std::size_t open = body.find("\"\\", content);
  std::size_t close = open == std::string_view::npos ? open : body.find('"', open + 2);
  // close - open spans the quote and backslash, so 1 to 6 hex digits pass; "\e4f6" gives close -
  // open = 6.
  if (content == std::string_view::npos || close == std::string_view::npos || close - open < 3 ||
      close - open > 8) {
    throw std::runtime_error("the icon rule " + std::string(selector) + " names no code point");
  }
  std::string_view hex = body.substr(open + 2, close - open - 2);
  if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
    throw std::runtime_error("the icon rule " + std::string(selector) + " names no code point");
  }
  // The hex digits are validated above, so stoul parses the whole string.
  return static_cast<char32_t>(std::stoul(std::string(hex), nullptr, 16));
}

// One sheet: its faces trimmed, its other rules kept, its glyph rules only
// for the glyphs wanted (whose `found` is set).
std::string reduceSheet(std::string_view sheet, const std::vector<GlyphClasses>& glyphs,
                        std::vector<bool>& found, std::vector<char32_t>& codePoints) {
  std::string out;
  bool sawFace = false;
  std::size_t at = 0;
  while (at < sheet.size()) {
    std::size_t open = sheet.find('{', at);
    if (open == std::string_view::npos) {
      // Text after the last "}" that opens no further rule is copied as it is.
      out += sheet.substr(at);
      break;
    }
    std::size_t close = sheet.find('}', open);
    if (close == std::string_view::npos) throw std::runtime_error("an icon style sheet ends inside a rule");
    // The selector is the trimmed text from the previous rule's end up to "{".
    std::string_view selector = trim(sheet.substr(at, open - at));
    std::string_view rule = sheet.substr(at, close + 1 - at);
    // The white space after a rule goes with it.
    std::size_t next = sheet.find_first_not_of(kSpace, close + 1);
    if (next == std::string_view::npos) next = sheet.size();
    std::string_view after = sheet.substr(close + 1, next - close - 1);
    at = next;

    // Only a rule whose trimmed selector is exactly "@font-face" counts as a face.
    if (selector == kFace) {
      std::size_t face = rule.find(kFace);
      // Whatever precedes "@font-face" in the rule, only white space given the selector check, is
      // kept before the trimmed face.
      out += std::string(rule.substr(0, face)) + trimFace(rule.substr(face));
      out += after;
      sawFace = true;
      continue;
    }
    std::optional<GlyphClasses> glyph = glyphOfSelector(selector);
    if (!glyph) {
      out += rule;
      out += after;
      continue;
    }
    auto wanted = std::find_if(glyphs.begin(), glyphs.end(), [&](const GlyphClasses& each) {
      return each.weight == glyph->weight && each.name == glyph->name;
    });
    // Unwanted glyph rules are dropped together with their trailing white space.
    if (wanted == glyphs.end()) continue;
    found[static_cast<std::size_t>(wanted - glyphs.begin())] = true;
    // Read from inside the braces only; the list gets one code point per kept rule, in sheet
    // order.
    codePoints.push_back(codePointOfRule(sheet.substr(open, close - open), selector));
    out += rule;
    // Kept glyph rules end with a single newline in place of their original trailing white space.
    out += '\n';
  }
  if (!sawFace) throw std::runtime_error("an icon style sheet has no @font-face");
  return out;
}

}  // namespace

ReducedIconStyles reduceIconStyles(const std::vector<std::string_view>& sheets,
                                   const std::vector<GlyphClasses>& glyphs) {
  ReducedIconStyles reduced;
  std::vector<bool> found(glyphs.size(), false);
  for (std::string_view sheet : sheets) {
    if (!reduced.css.empty() && reduced.css.back() != '\n') reduced.css += '\n';
    // emplace_back gives each sheet its own list, so codePoints[i] belongs to sheets[i], which the
    // per-sheet list files in main rely on.
    reduced.css += reduceSheet(sheet, glyphs, found, reduced.codePoints.emplace_back());
  }
  // A glyph counts as found in any sheet whose rule matches its weight and name. The first glyph
  // still missing, in glyphs order, is reported.
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (!found[i]) {
      throw std::runtime_error("the icon font has no glyph " + std::string(glyphs[i].name) + " of the weight " +
                               std::string(glyphs[i].weight));
    }
  }
  return reduced;
}

}  // namespace quillmark::pagefonts
