/*
 * Builds the program's update release, serves it as JSON and restores it. makeAppRelease checks
 * the defect and signs the package with minisign. appManifest turns a release into the updater
 * manifest, with one identical entry for each platform key. appReleaseJson and appReleaseFromJson
 * write and read the saved form, which carries the package as Base64 and the signature file as
 * text.
 */
#include "devservice/app_feed.hpp"

#include "devservice/minisign_signer.hpp"
#include "ui/text/coding.hpp"
#include "ui/text/url.hpp"

#include <stdexcept>

namespace quillmark::devservice {
namespace {

// Platform keys: the operating system and processor, alone or with the installer kind.
constexpr const char* kPlatforms[] = {"windows-x86_64", "windows-x86_64-nsis",
                                      "windows-x86_64-msi", "linux-x86_64"};

}  // namespace

AppRelease makeAppRelease(const std::string& version, const std::string& notes,
                          std::string package, const std::string& defect,
                          const std::string& secretKeyPath, const std::string& pubDate) {
  // The empty defect means a sound release. Any text other than the two named defects is refused
  // before anything is signed.
  if (defect != "" && defect != "bad-signature" && defect != "no-signature") {
    throw std::invalid_argument("Unknown app release defect: " + defect);
  }
  if (version.empty()) throw std::invalid_argument("A release needs a version.");
  // For example, version 1.2.0 with no package gives the bytes "Quillmark 1.2.0 update package"
  // and a newline.
  if (package.empty()) package = "Quillmark " + version + " update package\n";
  std::string comment = "file:quillmark-" + version + ".pkg";
  // For bad-signature, the signature covers the package with "tampered" appended, while the
  // package stored and served stays unaltered. A check of the served bytes against that signature
  // therefore fails.
  std::string signed_ = defect == "bad-signature" ? package + "tampered" : package;
  std::string signature = minisignSignature(signed_, secretKeyPath, comment);
  return AppRelease{version, notes, pubDate, std::move(package), std::move(signature), defect};
}

nlohmann::json appManifest(const AppRelease& release, const std::string& root) {
  nlohmann::json package = {
      {"url", root + "api/app/download?" + formEncode({{"version", release.version}})}};
  // For no-signature, the member is left out entirely rather than given an empty value.
  if (release.defect != "no-signature") package["signature"] = base64Encode(release.signatureFile);
  nlohmann::json platforms = nlohmann::json::object();
  for (const char* key : kPlatforms) platforms[key] = package;
  return {{"version", release.version}, {"notes", release.notes}, {"pub_date", release.pubDate},
          {"platforms", platforms}};
}

nlohmann::json appReleaseJson(const AppRelease& release) {
  return {{"version", release.version}, {"notes", release.notes}, {"pubDate", release.pubDate},
          {"package", base64Encode(release.package)}, {"signature", release.signatureFile},
          {"defect", release.defect}};
}

AppRelease appReleaseFromJson(const nlohmann::json& saved) {
  // A package that does not decode is refused rather than restored as empty bytes.
  auto package = base64Decode(saved.at("package").get<std::string>());
  if (!package) throw std::invalid_argument("The saved app package is not Base64.");
  // version and signature are required, and their absence throws a JSON error. notes, pubDate and
  // defect default to empty, so a saved release without a defect restores as sound.
  return AppRelease{saved.at("version"), saved.value("notes", ""), saved.value("pubDate", ""),
                    *package, saved.at("signature"), saved.value("defect", "")};
}

}  // namespace quillmark::devservice
