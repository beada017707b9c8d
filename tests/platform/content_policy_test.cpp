#include "platform/content_policy.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quillmark {
namespace {

struct PolicyCase {
  const char* what;
  const char* policy;
  std::vector<std::string_view> hashes;
  const char* served;
};

class WithScriptHashes : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(WithScriptHashes, AddsTheHashesToTheScriptDirectiveOnly) {
  const PolicyCase& c = GetParam();
  EXPECT_EQ(withScriptHashes(c.policy, c.hashes), c.served) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithScriptHashes,
    ::testing::Values(
        PolicyCase{"the program's own policy: a script directive made from default-src",
                   "default-src 'self'; connect-src ipc: http://ipc.localhost; "
                   "style-src 'self' 'unsafe-inline'; font-src 'self' data:",
                   {"'sha256-AAA='", "'sha256-BBB='"},
                   "default-src 'self'; connect-src ipc: http://ipc.localhost; "
                   "style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
                   "script-src 'self' 'sha256-AAA=' 'sha256-BBB='"},
        PolicyCase{"an existing script directive keeps its sources and gains the hashes",
                   "default-src 'none'; script-src 'self' 'sha256-AAA='; style-src 'unsafe-inline'",
                   {"'sha256-AAA='", "'sha256-CCC='"},
                   "default-src 'none'; script-src 'self' 'sha256-AAA=' 'sha256-CCC='; "
                   "style-src 'unsafe-inline'"},
        PolicyCase{"no hashes leave the policy as it is", "default-src 'self';  img-src  data:", {},
                   "default-src 'self';  img-src  data:"},
        PolicyCase{"stray separators and spaces are tidied", " default-src 'self' ;; ",
                   {"'sha256-AAA='"}, "default-src 'self'; script-src 'self' 'sha256-AAA='"},
        PolicyCase{"without default-src the directive holds just the hashes",
                   "img-src data:", {"'sha256-AAA='"}, "img-src data:; script-src 'sha256-AAA='"}));

}  // namespace
}  // namespace quillmark
