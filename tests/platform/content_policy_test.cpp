/*
 * Checks servedPolicy, which writes a SecurityPolicy's directives out as one header string and
 * adds the given script hashes to its script-src directive. The first test serves the program's
 * own policy, built by securityPolicy from the window origins and an image origin. The second runs
 * a table of small policies built by policyOf and compares each with the exact text expected.
 */
#include "platform/content_policy.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// Builds a policy from bare directives. style-src is named unchanged by default and the third
// member is fixed, so only the directives and the unchanged list differ between cases.
SecurityPolicy policyOf(std::vector<CspDirective> directives,
                        std::vector<std::string> unchanged = {"style-src"}) {
  return SecurityPolicy{ContentSecurityPolicy{std::move(directives)}, std::move(unchanged), {"main"}};
}

TEST(ServedPolicy, TheProgramsPolicyGetsAScriptDirectiveAndItsStylesStayAsTheyAre) {
  SecurityPolicy program = securityPolicy(programWindowOrigins(), "https://icons.example");
  EXPECT_EQ(servedPolicy(program, {"'sha256-AAA='", "'sha256-BBB='"}),
            "default-src 'self'; connect-src ipc: quillmark://ipc; "
            "img-src 'self' data: asset: quillmark://app https://icons.example; "
            "style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
            "script-src 'self' 'sha256-AAA=' 'sha256-BBB='");
}

TEST(ServedPolicy, AddsHashesOnlyWhereAllowed) {
  struct Case {
    const char* what;
    SecurityPolicy policy;
    std::vector<std::string> hashes;
    const char* served;
  };
  // Directives keep their order and a new script-src goes last. A hash that is already listed is
  // not added twice, as the repeated sha256-AAA in the first case shows. When script-src is
  // missing, the new one starts from default-src's sources, as 'self' in the program's policy
  // shows; the third case shows it holding only the hashes when default-src is missing too.
  const Case cases[] = {
      {"an existing script directive keeps its sources and gains the new hashes",
       policyOf({{"default-src", {"'none'"}}, {"script-src", {"'self'", "'sha256-AAA='"}}}),
       {"'sha256-AAA='", "'sha256-CCC='"},
       "default-src 'none'; script-src 'self' 'sha256-AAA=' 'sha256-CCC='"},
      {"no hashes leave the policy as it is", policyOf({{"default-src", {"'self'"}}}), {},
       "default-src 'self'"},
      {"without default-src the new directive holds just the hashes",
       policyOf({{"img-src", {"data:"}}}), {"'sha256-AAA='"}, "img-src data:; script-src 'sha256-AAA='"},
      {"a script directive named unchanged gets nothing",
       policyOf({{"default-src", {"'self'"}}}, {"script-src"}), {"'sha256-AAA='"},
       "default-src 'self'"},
  };
  for (const Case& c : cases) EXPECT_EQ(servedPolicy(c.policy, c.hashes), c.served) << c.what;
}

}  // namespace
}  // namespace quillmark
