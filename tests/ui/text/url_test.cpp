/*
 * Checks the URL handling used to reach the service: resolving a reference against a base,
 * refusing results that cannot be fetched, taking an origin or host, form encoding and query
 * decoding. resolveUrl gives nullopt for refusals, and urlOrigin and urlHost give nullopt for URLs
 * without a usable host. A form that is encoded and then decoded gives its fields back.
 */
#include "ui/text/url.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// The reference resolution examples of RFC 3986, section 5.4, against its base.
TEST(ResolveUrl, ReferenceExamples) {
  const char* base = "http://a/b/c/d;p?q";
  struct Case {
    const char* reference;
    const char* expected;
  };
  // The base path /b/c/d;p loses its last segment when merged, which is why "g" and ";x" land
  // under /b/c/. Dot segments collapse, and ".." never climbs above the root.
  const Case cases[] = {
      {"g:h", "g:h"},           {"g", "http://a/b/c/g"},        {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"}, {"/g", "http://a/g"},           {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"}, {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"}, {"g?y#s", "http://a/b/c/g?y#s"}, {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"}, {"", "http://a/b/c/d;p?q"},   {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},   {"..", "http://a/b/"},           {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},  {"../..", "http://a/"},          {"../../g", "http://a/g"},
      // The abnormal examples.
      {"../../../g", "http://a/g"}, {"../../../../g", "http://a/g"}, {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},   {"g.", "http://a/b/c/g."},       {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."}, {"..g", "http://a/b/c/..g"},   {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"}, {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"}, {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"}, {"g#s/../x", "http://a/b/c/g#s/../x"},
  };
  // Only the path has its dot segments removed; the last two cases keep "/./" and "/../" after ?
  // and #.
  for (const auto& c : cases) EXPECT_EQ(resolveUrl(base, c.reference), c.expected) << c.reference;
}

TEST(ResolveUrl, ServiceRootsAndRefusals) {
  // Whether the base ends in a slash decides if its last segment stays: "root/" keeps root, while
  // "root" is replaced.
  EXPECT_EQ(resolveUrl("https://svc.example/root/", "api/me"), "https://svc.example/root/api/me");
  EXPECT_EQ(resolveUrl("https://svc.example/root", "api/me"), "https://svc.example/api/me");
  EXPECT_EQ(resolveUrl("http://127.0.0.1:47831/", "/api/device/verify?code=AB-CD"),
            "http://127.0.0.1:47831/api/device/verify?code=AB-CD");
  EXPECT_EQ(resolveUrl("http://127.0.0.1:47831/", "https://other.example/x"),
            "https://other.example/x");
  // An http(s) URL without a host cannot be fetched; the strict reading of
  // "http:g" is one.
  EXPECT_EQ(resolveUrl("http://h/", "http://"), std::nullopt);
  EXPECT_EQ(resolveUrl("http://a/b/c/d;p?q", "http:g"), std::nullopt);
  // References with a space or raw non-ASCII bytes are refused rather than escaped.
  EXPECT_EQ(resolveUrl("http://h/", "with space"), std::nullopt);
  EXPECT_EQ(resolveUrl("http://h/", "caf\xC3\xA9"), std::nullopt);
  // A base that is not absolute gives nothing to resolve against.
  EXPECT_EQ(resolveUrl("relative/base", "x"), std::nullopt);
  EXPECT_EQ(resolveUrl("http://h/", "1ab:x"), std::nullopt);  // a scheme starts with a letter
}

TEST(UrlOrigin, SchemeHostAndPort) {
  struct Case {
    const char* url;
    std::optional<std::string> origin;
  };
  // The origin lowercases scheme and host and drops each scheme's default port, the user info,
  // path, query and fragment. Any other port is kept.
  const Case cases[] = {
      {"https://Svc.Example/root/api?x#y", "https://svc.example"},
      {"HTTPS://svc.example:443/", "https://svc.example"},
      {"http://svc.example:80", "http://svc.example"},
      {"http://127.0.0.1:47831/api/me", "http://127.0.0.1:47831"},
      {"https://user:pw@svc.example:8443/", "https://svc.example:8443"},
      {"http://[::1]:4200/", "http://[::1]:4200"},
      {"mailto:someone@example.com", std::nullopt},
      {"/api/me", std::nullopt},
      {"http:///nohost", std::nullopt},
      // A bracket that is not an IP literal's pair around the whole host.
      {"http://[::1", std::nullopt},
      {"http://[::1:4200/", std::nullopt},
      {"http://::1]:4200/", std::nullopt},
      {"http://[::1]x:4200/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(urlOrigin(c.url), c.origin) << c.url;
}

TEST(UrlHost, TheHostAloneWithoutUserOrPort) {
  struct Case {
    const char* url;
    std::optional<std::string> host;
  };
  const Case cases[] = {
      {"https://Svc.Example/root/", "svc.example"},
      {"http://127.0.0.1:47831/", "127.0.0.1"},
      {"https://user:pw@svc.example:8443/", "svc.example"},
      {"http://[::1]:4200/", "[::1]"},
      {"/api/me", std::nullopt},
      {"http:///nohost", std::nullopt},
      {"http://[::1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(urlHost(c.url), c.host) << c.url;
}

TEST(FormEncode, SpacesReservedAndNonAscii) {
  // Spaces become '+'. The cases show '*', '-', '.' and '_' left as they are, while '~' and each
  // byte of a non-ASCII letter are percent-escaped in uppercase hex.
  EXPECT_EQ(formEncode({{"kind", "character"}, {"accountKey", "ab12"}, {"character", "Tavek - Stormrage"}}),
            "kind=character&accountKey=ab12&character=Tavek+-+Stormrage");
  EXPECT_EQ(formEncode({{"q", "a&b=c/d?e+f%"}}), "q=a%26b%3Dc%2Fd%3Fe%2Bf%25");
  EXPECT_EQ(formEncode({{"name", "Ærendil*._~"}}), "name=%C3%86rendil*._%7E");
  EXPECT_EQ(formEncode({}), "");
}

TEST(DecodeQuery, PairsPlusesAndEscapes) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string query;
    Pairs pairs;
  };
  // A '+' turns into a space before escapes are decoded, so %2B stays a plus. Malformed escapes
  // are kept literally and only the first '=' splits a pair. A piece without '=' gets an empty
  // value, an empty piece between '&'s is skipped, and repeated names keep their order.
  const Case cases[] = {
      {"game=classic", {{"game", "classic"}}},
      {"a=1&game=for%65ver&game=x", {{"a", "1"}, {"game", "forever"}, {"game", "x"}}},
      {"q=Tavek+-+Stormrage&n=%C3%86", {{"q", "Tavek - Stormrage"}, {"n", "\xC3\x86"}}},
      {"flag&&=v&k=a=b", {{"flag", ""}, {"", "v"}, {"k", "a=b"}}},
      {"bad=%zz%4&end=%", {{"bad", "%zz%4"}, {"end", "%"}}},
      {"%2B=%26", {{"+", "&"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(decodeQuery(c.query), c.pairs);
  }
  // A form round trip gives the values back.
  Pairs fields{{"character", "Æ & co = 100%"}, {"k", "a+b"}};
  EXPECT_EQ(decodeQuery(formEncode(fields)), fields);
}

}  // namespace
}  // namespace quillmark
