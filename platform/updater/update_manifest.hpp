// The update feed's answer: the offered version and where each platform's
// package lies with its signature. Either `platforms` maps platform keys to
// packages, or the top-level `url` and `signature` name the one package for
// every platform; when both are given, `platforms` decides. `notes` and
// `pub_date` are read only for their type; unknown members are ignored, so the
// feed may grow.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillmark {

// A feed answer that is not a manifest, or has no package for this platform.
class UpdateManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct UpdatePackage {
  std::string url;
  std::string signature;  // Base64 of a whole minisign signature file
};

struct UpdateManifest {
  std::string version;
  std::optional<std::map<std::string, UpdatePackage, std::less<>>> platforms;
  std::optional<UpdatePackage> package;  // the top-level one
};

// Checks every member it knows for its type. Throws UpdateManifestError.
UpdateManifest parseUpdateManifest(std::string_view text);

// The package for `platform`. Throws UpdateManifestError when there is none.
const UpdatePackage& packageFor(const UpdateManifest& manifest, std::string_view platform);

}  // namespace quillmark
