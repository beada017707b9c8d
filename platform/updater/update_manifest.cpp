/*
 * Parses the update feed's JSON answer into an UpdateManifest and picks one platform's package
 * from it. parseUpdateManifest checks the type of each member it knows through optionalText, which
 * reports any wrong type as an UpdateManifestError. packageFor then requires the chosen package to
 * have both an address and a signature.
 */
#include "platform/updater/update_manifest.hpp"

#include <nlohmann/json.hpp>

namespace quillmark {

namespace {

using Json = nlohmann::json;

[[noreturn]] void malformed(const std::string& why) {
  throw UpdateManifestError("the update feed's answer is not a valid manifest: " + why);
}

// The text member `name` of `object`: empty when absent, refused when not text.
std::string optionalText(const Json& object, const char* name, const std::string& where) {
  auto found = object.find(name);
  // An absent member reads as empty text, so a caller that needs a member checks it for emptiness,
  // as is done for "version".
  if (found == object.end()) return {};
  if (!found->is_string()) malformed(where + "\"" + name + "\" is not text");
  return found->get<std::string>();
}

UpdatePackage packageIn(const Json& object, const std::string& where) {
  return {optionalText(object, "url", where), optionalText(object, "signature", where)};
}

}  // namespace

UpdateManifest parseUpdateManifest(std::string_view text) {
  // Parsing with exceptions off yields a discarded value instead of throwing.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) malformed("it is not JSON");
  if (!json.is_object()) malformed("it is not a JSON object");

  UpdateManifest manifest;
  manifest.version = optionalText(json, "version", "");
  if (manifest.version.empty()) malformed("\"version\" is missing");
  // The results are unused: these calls only throw when "notes" or "pub_date" is present and is
  // not text.
  optionalText(json, "notes", "");
  optionalText(json, "pub_date", "");

  if (auto platforms = json.find("platforms"); platforms != json.end()) {
    if (!platforms->is_object()) malformed("\"platforms\" is not an object");
    // An empty "platforms" object still leaves an engaged, empty map, so packageFor finds nothing
    // and does not fall back to the top-level package.
    manifest.platforms.emplace();
    for (const auto& [key, entry] : platforms->items()) {
      std::string where = "the platform \"" + key + "\": ";
      if (!entry.is_object()) malformed(where + "it is not an object");
      manifest.platforms->emplace(key, packageIn(entry, where));
    }
  }
  // Set when either member exists; a package with only a url gets an empty signature, which
  // packageFor refuses.
  if (json.contains("url") || json.contains("signature")) manifest.package = packageIn(json, "");
  return manifest;
}

const UpdatePackage& packageFor(const UpdateManifest& manifest, std::string_view platform) {
  const UpdatePackage* package = nullptr;
  // When "platforms" is present it alone decides, even if this platform is missing from it.
  if (manifest.platforms) {
    auto found = manifest.platforms->find(platform);
    if (found != manifest.platforms->end()) package = &found->second;
  } else if (manifest.package) {
    package = &*manifest.package;
  }
  std::string name(platform);
  if (package == nullptr) throw UpdateManifestError("the update feed has no package for " + name);
  if (package->url.empty()) {
    throw UpdateManifestError("the update feed's package for " + name + " has no address");
  }
  if (package->signature.empty()) {
    throw UpdateManifestError("the update feed's package for " + name + " has no signature");
  }
  return *package;
}

}  // namespace quillmark
