/*
 * Scans a page for inline script bodies over an ASCII-lowercased copy, while cutting the bodies
 * from the original text at the same offsets. Comments are skipped whole. For each "<script" start
 * tag, tagEnd finds its closing ">" past quoted values, the body runs to the next "</script", and
 * hasSrcAttribute decides whether the body is kept. An unclosed comment, start tag or script
 * element ends the scan.
 */
#include "tools/embed/inline_scripts.hpp"

#include "ui/text/coding.hpp"

namespace quillmark::embed {

namespace {

// ASCII-only, so that offsets in the folded text are offsets in the page.
std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Whether the attribute text of a start tag (between the tag name and ">")
// holds an attribute named `src`.
bool hasSrcAttribute(std::string_view attributes) {
  // Walks one attribute at a time: skip space and slashes, read a name up to space, "=" or "/",
  // then skip its value if it has one, quoted or bare.
  std::size_t i = 0;
  while (i < attributes.size()) {
    while (i < attributes.size() && (isSpace(attributes[i]) || attributes[i] == '/')) ++i;
    std::size_t nameStart = i;
    while (i < attributes.size() && !isSpace(attributes[i]) && attributes[i] != '=' &&
           attributes[i] != '/') {
      ++i;
    }
    if (asciiLower(attributes.substr(nameStart, i - nameStart)) == "src") return true;
    while (i < attributes.size() && isSpace(attributes[i])) ++i;
    if (i < attributes.size() && attributes[i] == '=') {
      ++i;
      while (i < attributes.size() && isSpace(attributes[i])) ++i;
      if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
        char quote = attributes[i++];
        while (i < attributes.size() && attributes[i] != quote) ++i;
        // Steps past the closing quote; with no closing quote this leaves i beyond the end and the
        // loop ends.
        ++i;
      } else {
        while (i < attributes.size() && !isSpace(attributes[i])) ++i;
      }
    }
  }
  return false;
}

// The end of a start tag beginning at `from`: the ">" outside quoted values.
std::size_t tagEnd(std::string_view html, std::size_t from) {
  // A ">" inside a quoted value such as data-x="a>b" does not end the tag.
  char quote = 0;
  for (std::size_t i = from; i < html.size(); ++i) {
    if (quote != 0) {
      if (html[i] == quote) quote = 0;
    } else if (html[i] == '"' || html[i] == '\'') {
      quote = html[i];
    } else if (html[i] == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::vector<std::string> inlineScripts(std::string_view html) {
  std::string lower = asciiLower(html);
  std::vector<std::string> scripts;
  std::size_t at = 0;
  while ((at = lower.find('<', at)) != std::string::npos) {
    if (lower.compare(at, 4, "<!--") == 0) {
      std::size_t close = lower.find("-->", at + 4);
      if (close == std::string::npos) break;
      at = close + 3;
      continue;
    }
    std::size_t nameEnd = at + 7;
    // The name must be followed by space, ">" or "/", so "<scripts" does not count, and at least
    // one character must follow it.
    bool isScript = lower.compare(at, 7, "<script") == 0 && nameEnd < lower.size() &&
                    (isSpace(lower[nameEnd]) || lower[nameEnd] == '>' || lower[nameEnd] == '/');
    if (!isScript) {
      ++at;
      continue;
    }
    // Searched in the original page; quote and ">" characters are the same in both copies.
    std::size_t end = tagEnd(html, nameEnd);
    if (end == std::string_view::npos) break;
    std::size_t bodyStart = end + 1;
    std::size_t close = lower.find("</script", bodyStart);
    if (close == std::string::npos) break;
    if (!hasSrcAttribute(html.substr(nameEnd, end - nameEnd))) {
      // Taken from the original text, not the lowered copy, because the hash must match the page's
      // exact bytes. Example: "<script>a</script>" gives nameEnd 7 and end 7, and the body runs
      // from 8 to the "</script" at 9, so it is "a".
      scripts.emplace_back(html.substr(bodyStart, close - bodyStart));
    }
    // Resumes just past "</script", which is 8 characters long.
    at = close + 8;
  }
  return scripts;
}

std::string hashSource(std::string_view script) {
  // This quoted form is what a content-security-policy script-src directive lists.
  return "'sha256-" + base64Encode(sha256Digest(script)) + "'";
}

}  // namespace quillmark::embed
