/*
 * Decides whether a URL falls under a grant's URL pattern. Both are parsed and their origins
 * compared, URLs that could be read two ways are refused, and only then are the two paths
 * wildcard-matched.
 */
#include "config/url_pattern.hpp"

#include <string>

#include "config/wildcard.hpp"
#include "ui/text/text_case.hpp"
#include "ui/text/url.hpp"

namespace quillmark {

namespace {

bool isDotSegment(std::string_view segment) {
  // Lower-cases first so that "%2E" and "%2e" both count, then decodes only that one escape. For
  // example, "%2e%2E" becomes ".." and is caught.
  std::string lowered = toLowerText(segment);
  std::string decoded;
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    if (lowered.compare(i, 3, "%2e") == 0) {
      decoded += '.';
      i += 2;
    } else {
      decoded += lowered[i];
    }
  }
  return decoded == "." || decoded == "..";
}

bool hasDotSegment(std::string_view path) {
  std::size_t start = 0;
  // The index runs one past the end so that the last segment is checked too. For example, "/a/.."
  // yields the segments "", "a" and "..".
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (isDotSegment(path.substr(start, i - start))) return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace

bool matchUrlPattern(std::string_view pattern, std::string_view url) {
  if (url.find('\\') != std::string_view::npos) return false;
  auto patternParts = parseUrlReference(pattern);
  auto urlParts = parseUrlReference(url);
  if (!patternParts || !urlParts || !urlParts->authority) return false;
  // A user name before the host is refused even when the origin would still compare equal.
  if (urlParts->authority->find('@') != std::string::npos) return false;
  auto patternOrigin = urlOrigin(pattern);
  auto origin = urlOrigin(url);
  if (!patternOrigin || !origin || *patternOrigin != *origin) return false;
  if (hasDotSegment(urlParts->path)) return false;
  // Query and fragment play no part, because only the parsed paths are compared.
  return matchWildcard(patternParts->path, urlParts->path);
}

}  // namespace quillmark
