/*
 * Parses, resolves and reduces URLs, and reads and writes form-encoded text. parseUrlReference
 * splits a reference into UrlParts the way RFC 3986 appendix B does. resolveUrl parses both texts,
 * builds the target with removeDotSegments and mergePaths, and writes it back with UrlParts::text.
 * urlOrigin, urlHost and messageHost read the host through hostOf. formEncode and decodeQuery,
 * with formDecode, handle name and value pairs joined by '&' and '='.
 */
#include "ui/text/url.hpp"

#include "ui/text/text_case.hpp"

namespace quillmark {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A scheme is a letter followed by letters, digits, '+', '-' or '.'; an empty scheme is refused.
bool validScheme(std::string_view s) {
  if (s.empty() || !isAlpha(s[0])) return false;
  for (char c : s) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view input) {
  // Example: "/a/b/../c/./d" copies "/a" and "/b", drops "/b" for "/..", copies "/c", skips "/."
  // and ends as "/a/c/d".
  std::string output;
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../") || input == "/..") {
      input = input.size() == 3 ? std::string_view("/") : input.substr(3);
      // Erasing from the output's last slash removes the segment that ".." climbs out of; with no
      // slash the output becomes empty.
      std::size_t cut = output.rfind('/');
      output.erase(cut == std::string::npos ? 0 : cut);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      // The search starts at 1 so that a segment keeps its own leading slash and ends before the
      // next one.
      std::size_t next = input.find('/', 1);
      std::string_view segment = input.substr(0, next);
      output += segment;
      input.remove_prefix(segment.size());
    }
  }
  return output;
}

// RFC 3986 section 5.2.3.
std::string mergePaths(const UrlParts& base, const std::string& refPath) {
  // A base with an authority and an empty path counts as "/". Otherwise the reference replaces
  // everything after the base's last slash: "/a/b/c" with "d" gives "/a/b/d".
  if (base.authority && base.path.empty()) return "/" + refPath;
  std::size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return refPath;
  return base.path.substr(0, slash + 1) + refPath;
}

// The host, or empty text when there is none or it cannot be read: brackets
// belong around a whole IP literal ("[::1]") and nowhere else.
std::string hostOf(std::string_view authority, std::optional<std::string>& port) {
  std::size_t at = authority.rfind('@');
  // Everything up to the last '@' is user information and is dropped.
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::size_t colon = authority.rfind(':');
  std::size_t bracket = authority.rfind(']');
  // A colon is the port separator only after the last ']', so "[::1]:8080" gives port "8080" and
  // host "[::1]", while "[::1]" has no port. The port is set even when it is empty, as in "host:".
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    port = std::string(authority.substr(colon + 1));
    authority = authority.substr(0, colon);
  }
  bool literal = authority.starts_with('[') && authority.ends_with(']');
  std::string_view inside = literal ? authority.substr(1, authority.size() - 2) : authority;
  if (inside.find_first_of("[]") != std::string_view::npos) return {};
  // The host is lower-cased and keeps its brackets.
  return toLowerText(authority);
}

}  // namespace

std::string UrlParts::text() const {
  // RFC 3986 section 5.3.
  std::string out;
  if (scheme) out += *scheme + ":";
  if (authority) out += "//" + *authority;
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::optional<UrlParts> parseUrlReference(std::string_view ref) {
  for (char c : ref) {
    auto byte = static_cast<unsigned char>(c);
    // Spaces, control bytes and any non-ASCII byte refuse the reference.
    if (byte <= 0x20 || byte >= 0x7F) return std::nullopt;
  }
  UrlParts parts;
  // The pattern of RFC 3986 appendix B, written out.
  std::size_t schemeEnd = ref.find_first_of(":/?#");
  // Only a ':' that comes before any '/', '?' or '#' ends a scheme, so "a/b:c" is a path with no
  // scheme.
  if (schemeEnd != std::string_view::npos && ref[schemeEnd] == ':' && schemeEnd > 0) {
    std::string_view scheme = ref.substr(0, schemeEnd);
    if (!validScheme(scheme)) return std::nullopt;
    parts.scheme = std::string(scheme);
    ref.remove_prefix(schemeEnd + 1);
  } else if (schemeEnd == 0 && !ref.empty() && ref[0] == ':') {
    return std::nullopt;
  }
  if (ref.starts_with("//")) {
    ref.remove_prefix(2);
    std::size_t end = ref.find_first_of("/?#");
    parts.authority = std::string(ref.substr(0, end));
    ref.remove_prefix(end == std::string_view::npos ? ref.size() : end);
  }
  // The fragment is cut off first, so a '?' after '#' stays part of the fragment.
  std::size_t hash = ref.find('#');
  if (hash != std::string_view::npos) {
    parts.fragment = std::string(ref.substr(hash + 1));
    ref = ref.substr(0, hash);
  }
  std::size_t question = ref.find('?');
  if (question != std::string_view::npos) {
    parts.query = std::string(ref.substr(question + 1));
    ref = ref.substr(0, question);
  }
  parts.path = std::string(ref);
  return parts;
}

std::optional<std::string> resolveUrl(std::string_view baseText, std::string_view refText) {
  auto base = parseUrlReference(baseText);
  auto ref = parseUrlReference(refText);
  // Only an absolute base can resolve a relative reference, and the reference may still carry its
  // own scheme.
  if (!base || !ref || !base->scheme) return std::nullopt;

  // RFC 3986 section 5.2.2, strict form.
  UrlParts target;
  if (ref->scheme) {
    target.scheme = ref->scheme;
    target.authority = ref->authority;
    target.path = removeDotSegments(ref->path);
    target.query = ref->query;
  } else {
    if (ref->authority) {
      target.authority = ref->authority;
      target.path = removeDotSegments(ref->path);
      target.query = ref->query;
    } else {
      if (ref->path.empty()) {
        target.path = base->path;
        target.query = ref->query ? ref->query : base->query;
      } else {
        target.path = removeDotSegments(ref->path.starts_with('/') ? ref->path
                                                                    : mergePaths(*base, ref->path));
        target.query = ref->query;
      }
      target.authority = base->authority;
    }
    target.scheme = base->scheme;
  }
  target.fragment = ref->fragment;

  // The scheme is lower-cased only for this check; the returned text keeps it as written.
  std::string scheme = toLowerText(*target.scheme);
  if ((scheme == "http" || scheme == "https") && (!target.authority || target.authority->empty())) {
    return std::nullopt;
  }
  return target.text();
}

std::optional<std::string> urlOrigin(std::string_view url) {
  auto parts = parseUrlReference(url);
  if (!parts || !parts->scheme || !parts->authority) return std::nullopt;
  std::optional<std::string> port;
  std::string host = hostOf(*parts->authority, port);
  if (host.empty()) return std::nullopt;
  std::string scheme = toLowerText(*parts->scheme);
  if (port && port->empty()) port.reset();
  if (port && ((scheme == "http" && *port == "80") || (scheme == "https" && *port == "443"))) {
    port.reset();
  }
  return scheme + "://" + host + (port ? ":" + *port : "");
}

std::optional<std::string> urlHost(std::string_view url) {
  auto parts = parseUrlReference(url);
  if (!parts || !parts->scheme || !parts->authority) return std::nullopt;
  std::optional<std::string> port;
  std::string host = hostOf(*parts->authority, port);
  if (host.empty()) return std::nullopt;
  return host;
}

// Text that is not an absolute URL with a readable host comes back unchanged.
std::string messageHost(std::string_view url) { return urlHost(url).value_or(std::string(url)); }

std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto encode = [](std::string& out, std::string_view text) {
    for (char c : text) {
      // Only letters, digits and "*-._" pass through as they are. A space becomes '+', and every
      // other byte, including '~' and non-ASCII bytes, becomes %XX in upper-case hex: "a b&c"
      // gives "a+b%26c".
      if (isAlpha(c) || isDigit(c) || c == '*' || c == '-' || c == '.' || c == '_') {
        out += c;
      } else if (c == ' ') {
        out += '+';
      } else {
        auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
      }
    }
  };
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    encode(out, name);
    out += '=';
    encode(out, value);
  }
  return out;
}

}  // namespace quillmark

namespace quillmark {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string formDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // '+' reads as a space. A '%' without two hex digits after it is kept literally, so "%4" and
    // "%zz" come through unchanged.
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> decodeQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  // The loop runs while start is at most the size, so a last pair with no '&' after it is still
  // read. Empty pieces, as in "a=1&&b=2" or after a trailing '&', are skipped.
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view pair = query.substr(start, end - start);
    if (!pair.empty()) {
      std::size_t equals = pair.find('=');
      if (equals == std::string_view::npos) {
        pairs.emplace_back(formDecode(pair), "");
      } else {
        // Only the first '=' splits, so "a=b=c" gives name "a" and value "b=c". A piece without
        // '=' gets an empty value.
        pairs.emplace_back(formDecode(pair.substr(0, equals)), formDecode(pair.substr(equals + 1)));
      }
    }
    start = end + 1;
  }
  return pairs;
}

}  // namespace quillmark
