// URL references as RFC 3986 reads them: splitting a URL into its parts,
// resolving a relative reference against a base, the origin of a URL, and the
// HTML form encoding of query values. The service client joins every path with
// these, and the origin checks of downloads and sign-in links compare origins.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmark {

// The five parts of a URI reference. A part that is absent differs from one that
// is present and empty ("http://h/?" has an empty query).
struct UrlParts {
  std::optional<std::string> scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  std::string text() const;
};

// Splits a reference into its parts. None when it holds a character no URI may
// hold (white space, controls, non-ASCII bytes) or a malformed scheme.
std::optional<UrlParts> parseUrlReference(std::string_view reference);

// Resolves `reference` against the absolute URL `base`. None when either
// cannot be read, when the base has no scheme, or when the result is an http(s)
// URL without a host.
std::optional<std::string> resolveUrl(std::string_view base, std::string_view reference);

// The origin of an absolute URL: lower-case scheme and host and the port when it
// is not the scheme's default ("https://example.com", "http://127.0.0.1:4200").
// None when the URL cannot be read or has no host.
std::optional<std::string> urlOrigin(std::string_view url);

// The host name of an absolute URL, lower-case, without user or port. None
// when the URL cannot be read or has no host.
std::optional<std::string> urlHost(std::string_view url);

// The host that messages name for a service root: its host name, or the root
// itself when it has none.
std::string messageHost(std::string_view url);

// The HTML form encoding of name/value pairs: "a=1&b=x+y", spaces as "+",
// everything but ASCII letters, digits and "*-._" percent-encoded as UTF-8.
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);

// The name/value pairs of a query (without its "?"), decoded the way forms are:
// pairs split at "&", "+" read as a blank, percent escapes decoded (a "%" that
// is not followed by two hexadecimal digits stays as it is). A pair without "="
// has an empty value; empty pairs are dropped.
std::vector<std::pair<std::string, std::string>> decodeQuery(std::string_view query);

}  // namespace quillmark
