/*
 * Builds the served policy text from a copy of the configured policy, so the configured one is
 * never altered. Each given hash is added once to the copy's script-src, which is created from
 * default-src's sources when the policy has none.
 */
#include "platform/content_policy.hpp"

#include <algorithm>

namespace quillmark {

namespace {

// Points to the first directive with that name, or is nullptr; the pointer stays valid only until
// the directive vector grows.
CspDirective* find(ContentSecurityPolicy& csp, std::string_view name) {
  auto it = std::find_if(csp.directives.begin(), csp.directives.end(),
                         [&](const CspDirective& d) { return d.name == name; });
  return it == csp.directives.end() ? nullptr : &*it;
}

}  // namespace

std::string servedPolicy(const SecurityPolicy& policy, const std::vector<std::string>& hashes) {
  const auto& unchanged = policy.unchangedDirectives;
  if (hashes.empty() || std::find(unchanged.begin(), unchanged.end(), "script-src") != unchanged.end()) {
    return policy.csp.text();
  }
  ContentSecurityPolicy csp = policy.csp;
  CspDirective* scripts = find(csp, "script-src");
  if (scripts == nullptr) {
    CspDirective* fallback = find(csp, "default-src");
    csp.directives.push_back({"script-src", fallback != nullptr ? fallback->sources
                                                               : std::vector<std::string>{}});
    // Taken from back() after push_back, because the push may reallocate the vector.
    scripts = &csp.directives.back();
  }
  for (const std::string& hash : hashes) {
    if (std::find(scripts->sources.begin(), scripts->sources.end(), hash) == scripts->sources.end()) {
      scripts->sources.push_back(hash);
    }
  }
  return csp.text();
}

}  // namespace quillmark
