// The content security policy as the window serves it: the configured policy
// with the hash sources of the page's scripts added to its script directive.
// A policy without `script-src` gets one made of the `default-src` sources and
// the hashes, since the hashes would otherwise sit in no directive that governs
// scripts. Directives the policy names as unchanged get nothing: `style-src`
// keeps its 'unsafe-inline', which a hash in that directive would switch off.
#pragma once

#include "config/security_policy.hpp"

#include <string>
#include <vector>

namespace quillmark {

// The header's text.
std::string servedPolicy(const SecurityPolicy& policy, const std::vector<std::string>& hashes);

}  // namespace quillmark
