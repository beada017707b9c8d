/*
 * Checks the app update feed at /api/app/updater.json. It first offers the running build's
 * version, then whatever release was published through /control/app/release, with a download URL
 * and a minisign signature for each platform. verifies runs the minisign tool on temporary copies
 * of the package, the signature and the public key. Named defects give a signature that fails to
 * verify or no signature at all.
 */
#include "platform/file_service.hpp"
#include "platform/linux/atomic_file.hpp"
#include "platform/process_runner.hpp"
#include "quillmark/build_settings.hpp"
#include "tests/devservice/testing/running_service.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/text/coding.hpp"

#include <gtest/gtest.h>

namespace quillmark::devservice::testing {
namespace {

// Checks a package against a manifest signature the way the updater must: the
// signature member decodes to a whole minisign signature file, which verifies
// against the public-key file that the build's key setting decodes to.
bool verifies(const std::string& package, const std::string& signatureMember) {
  // If either member does not decode, the result is false, so a missing or garbled signature
  // counts as not verified rather than raising an error.
  auto signatureFile = base64Decode(signatureMember);
  auto publicKeyFile = base64Decode(build::kUpdatePubkey);
  if (!signatureFile || !publicKeyFile) return false;
  quillmark::testing::TempDir folder;
  writeFileAtomically(folder.path() + "/package", package);
  writeFileAtomically(folder.path() + "/package.minisig", *signatureFile);
  writeFileAtomically(folder.path() + "/key.pub", *publicKeyFile);
  // -V verifies and -q quiets output; -p names the public key and -m the signed file. minisign
  // looks for the signature beside that file as package.minisig, hence that file name.
  return runProcess("minisign", {"-V", "-q", "-p", folder.path() + "/key.pub", "-m",
                                 folder.path() + "/package"}).code == 0;
}

TEST(AppFeed, TestBuildsTrustTheServicesSigningKey) {
  // The build's embedded key must decode to the same bytes as the service's public-key file, or no
  // signature from the feed would verify.
  EXPECT_EQ(base64Decode(build::kUpdatePubkey), files::readFile(QUILLMARK_DEVSERVICE_PUB));
}

TEST(AppFeed, OffersTheRunningVersionUntilANewerOneIsPublished) {
  RunningService svc;
  auto manifest = bodyOf(svc.http().Get("/api/app/updater.json"));
  EXPECT_EQ(manifest["version"], std::string(build::kVersion));

  // The explicit length of 28 keeps the embedded NUL byte and the bytes after it, so the package
  // is binary rather than a C string.
  const std::string package = std::string("\x7f" "ELF pretend installer\0bytes", 28);
  svc.control(
      "POST", "/control/app/release",
      {{"version", "0.2.0"}, {"notes", "Faster uploads."}, {"package", base64Encode(package)}});
  manifest = bodyOf(svc.http().Get("/api/app/updater.json"));
  EXPECT_EQ(manifest["version"], "0.2.0");
  EXPECT_EQ(manifest["notes"], "Faster uploads.");
  EXPECT_TRUE(manifest["pub_date"].is_string());
  // Each of the three platform entries must point below the service's api/app/ path, serve the
  // same package, and carry a signature that verifies.
  for (const char* platform : {"windows-x86_64", "windows-x86_64-nsis", "linux-x86_64"}) {
    const auto& entry = manifest["platforms"][platform];
    ASSERT_TRUE(entry.is_object()) << platform;
    EXPECT_EQ(entry["url"].get<std::string>().rfind(svc.service().url() + "api/app/", 0), 0u);
    EXPECT_EQ(svc.download(entry["url"]), package);
    EXPECT_TRUE(verifies(package, entry["signature"])) << platform;
  }
}

TEST(AppFeed, DefectiveSignaturesDoNotVerify) {
  RunningService svc;
  svc.control("POST", "/control/app/release", {{"version", "0.2.0"}, {"defect", "bad-signature"}});
  auto entry = bodyOf(svc.http().Get("/api/app/updater.json"))["platforms"]["windows-x86_64"];
  EXPECT_FALSE(verifies(svc.download(entry["url"]), entry["signature"]));

  svc.control("POST", "/control/app/release", {{"version", "0.2.1"}, {"defect", "no-signature"}});
  entry = bodyOf(svc.http().Get("/api/app/updater.json"))["platforms"]["windows-x86_64"];
  EXPECT_FALSE(entry.contains("signature"));
  // The package is still served; only the signature is absent.
  EXPECT_FALSE(svc.download(entry["url"]).empty());

  auto bad = svc.http().Post("/control/app/release", R"({"version":"1","defect":"odd"})",
                             "application/json");
  // An unknown defect name is refused with 400.
  EXPECT_EQ(bad->status, 400);
}

}  // namespace
}  // namespace quillmark::devservice::testing
