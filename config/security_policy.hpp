// The content security policy the page is served with. The page opens no network
// connection of its own (`connect-src` holds only the shell's IPC), loads images
// only from itself, data URLs, the shell's assets and the game publisher's icon
// host, and runs only scripts of its own origin or whose hashes the shell adds.
// The shell adds those hashes to a script directive and never touches
// `style-src`, whose 'unsafe-inline' a hash would switch off.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The origins through which the shell talks to a page: where its IPC answers and
// where it serves assets. The program's window uses programWindowOrigins(); the
// example-screen server uses its own loopback origin for both.
struct LocalOrigins {
  std::string ipc;
  std::string asset;
};

// Origins of the shell's own URI scheme, which no network can reach.
inline constexpr std::string_view kPageScheme = "quillmark";
LocalOrigins programWindowOrigins();  // quillmark://ipc and quillmark://app

struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

struct ContentSecurityPolicy {
  std::vector<CspDirective> directives;

  // "name source source; name source; ..."
  std::string text() const;
};

// The five directives in order, for a page served through `origins`, with images
// allowed from the origin `iconHost` ("https://host").
ContentSecurityPolicy contentSecurityPolicy(const LocalOrigins& origins, std::string_view iconHost);

struct SecurityPolicy {
  ContentSecurityPolicy csp;
  // The development build uses `csp` as well; there is no separate policy.
  std::vector<std::string> unchangedDirectives;  // the shell adds nothing to these
  std::vector<std::string> capabilities;         // names of the capabilities in force
};

SecurityPolicy securityPolicy(const LocalOrigins& origins, std::string_view iconHost);

}  // namespace quillmark
