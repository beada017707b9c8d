/*
 * Builds the page's content security policy as an ordered list of directives and renders it as
 * header text. securityPolicy wraps that policy with the names of the directives the shell must
 * leave alone and the list of capabilities in force. Callers choose the origins:
 * programWindowOrigins gives them for the program's own window.
 */
#include "config/security_policy.hpp"

namespace quillmark {

LocalOrigins programWindowOrigins() {
  std::string scheme(kPageScheme);
  return {.ipc = scheme + "://ipc", .asset = scheme + "://app"};
}

std::string ContentSecurityPolicy::text() const {
  std::string out;
  for (const CspDirective& directive : directives) {
    // The separator goes in only between directives, and each source follows after a space. For
    // example, {a: [x, y], b: []} renders as "a x y; b".
    if (!out.empty()) out += "; ";
    out += directive.name;
    for (const std::string& source : directive.sources) out += " " + source;
  }
  return out;
}

ContentSecurityPolicy contentSecurityPolicy(const LocalOrigins& origins,
                                            std::string_view iconHost) {
  return {{
      {"default-src", {"'self'"}},
      {"connect-src", {"ipc:", origins.ipc}},
      {"img-src", {"'self'", "data:", "asset:", origins.asset, std::string(iconHost)}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"font-src", {"'self'", "data:"}},
  }};
}

SecurityPolicy securityPolicy(const LocalOrigins& origins, std::string_view iconHost) {
  return {
      .csp = contentSecurityPolicy(origins, iconHost),
      .unchangedDirectives = {"style-src"},
      .capabilities = {"main"},
  };
}

}  // namespace quillmark
