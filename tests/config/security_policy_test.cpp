/*
 * Checks that the content-security policy is built from a window's pair of local origins and an
 * icon host. Those values land in connect-src and img-src, while the other three directives stay
 * fixed. A second test checks which directive the policy keeps from the shell and which capability
 * it names.
 */
#include "config/security_policy.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(SecurityPolicy, ComposesTheFiveDirectivesWithTheShellsOrigins) {
  struct Case {
    LocalOrigins origins;
    const char* text;
  };
  // Each case pairs its origins with the whole expected policy text, so directive order and
  // separators are checked as well.
  const Case cases[] = {
      {programWindowOrigins(),
       "default-src 'self'; connect-src ipc: quillmark://ipc; "
       "img-src 'self' data: asset: quillmark://app https://icons.example; "
       "style-src 'self' 'unsafe-inline'; font-src 'self' data:"},
      // The example-screen server answers its page on one loopback origin.
      {{"http://127.0.0.1:4200", "http://127.0.0.1:4200"},
       "default-src 'self'; connect-src ipc: http://127.0.0.1:4200; "
       "img-src 'self' data: asset: http://127.0.0.1:4200 https://icons.example; "
       "style-src 'self' 'unsafe-inline'; font-src 'self' data:"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(contentSecurityPolicy(c.origins, "https://icons.example").text(), c.text);
  }
}

TEST(SecurityPolicy, KeepsStyleSrcFromTheShellAndNamesTheMainCapability) {
  SecurityPolicy policy = securityPolicy(programWindowOrigins(), "https://icons.example");
  EXPECT_EQ(policy.unchangedDirectives, std::vector<std::string>{"style-src"});
  EXPECT_EQ(policy.capabilities, std::vector<std::string>{"main"});
}

}  // namespace
}  // namespace quillmark
