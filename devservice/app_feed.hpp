// The program's own update feed: one offered version with its package, signed
// with the test minisign key. The manifest's `signature` is the Base64
// (standard alphabet, padded) of the whole minisign signature file, just as the
// public-key build setting is the Base64 of the whole public-key file. The same
// package is offered under every platform key the program may form.
//
// A release may carry one deliberate defect: "bad-signature" (a signature of
// other bytes) or "no-signature" (the member is missing). Not thread-safe: the
// service state's lock guards it.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace quillmark::devservice {

struct AppRelease {
  std::string version;
  std::string notes;
  std::string pubDate;
  std::string package;        // the bytes served
  std::string signatureFile;  // what minisign wrote for them
  std::string defect;
};

// Signs the package (a default text naming the version when empty); throws
// std::invalid_argument for an unknown defect, std::runtime_error when signing fails.
AppRelease makeAppRelease(const std::string& version, const std::string& notes,
                          std::string package, const std::string& defect,
                          const std::string& secretKeyPath, const std::string& pubDate);

// The manifest of api/app/updater.json; `root` is the service root the url is built on.
nlohmann::json appManifest(const AppRelease& release, const std::string& root);

nlohmann::json appReleaseJson(const AppRelease& release);
AppRelease appReleaseFromJson(const nlohmann::json& saved);

}  // namespace quillmark::devservice
