// Who the program is: its product name, version, identifier and makers. The
// identifier names the per-user folders that hold the settings, the vault and the
// granted folders, so it must never change once released; the product name names
// the autostart entry and the window's title.
#pragma once

#include <string>
#include <vector>

namespace quillmark {

struct SemanticVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;

  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

struct PackageIdentity {
  std::string productName;
  std::string version;
  SemanticVersion semanticVersion;
  std::string identifier;
  std::string description;
  std::vector<std::string> authors;
  std::string shortName;
};

PackageIdentity packageIdentity();

}  // namespace quillmark
