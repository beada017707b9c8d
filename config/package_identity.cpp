/*
 * Fills the package identity record from fixed text and build constants, keeping the version
 * string beside its parsed form. The version is parsed at compile time, and the static_assert
 * turns a string that is not major.minor.patch into a build error. As a result, the dereference of
 * kSemanticVersion below never meets an empty optional.
 */
#include "config/package_identity.hpp"

#include <optional>
#include <string_view>

#include "quillmark/build_settings.hpp"

namespace quillmark {

namespace {

// "major.minor.patch", each a run of digits.
constexpr std::optional<SemanticVersion> parseVersion(std::string_view text) {
  int fields[3] = {};
  std::size_t at = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      fields[i] = fields[i] * 10 + (text[at++] - '0');
    }
    // Each field needs at least one digit; for example "1..2" fails at the second field, and a
    // leading "v" fails at the first.
    if (at == start) return std::nullopt;
    if (i < 2 && (at == text.size() || text[at++] != '.')) return std::nullopt;
  }
  // Trailing text is refused, so "1.2.3-beta" fails even though its three fields parse.
  if (at != text.size()) return std::nullopt;
  return SemanticVersion{fields[0], fields[1], fields[2]};
}

constexpr std::optional<SemanticVersion> kSemanticVersion = parseVersion(build::kVersion);
static_assert(kSemanticVersion.has_value(), "the project version must be major.minor.patch");

}  // namespace

PackageIdentity packageIdentity() {
  return {
      .productName = "Quillmark",
      .version = std::string(build::kVersion),
      .semanticVersion = *kSemanticVersion,
      .identifier = std::string(build::kIdentifier),
      .description =
          "Keeps the Quillmark addon up to date and uploads its saved variables after each session",
      .authors = {std::string(build::kAuthors)},
      .shortName = "quillmark",
  };
}

}  // namespace quillmark
