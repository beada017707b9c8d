/*
 * Feeds text to parseUpdateManifest and checks its refusals word for word, then asks packageFor
 * which package a manifest gives the "linux-x86_64" platform. Parse refusals are the prefix "the
 * update feed's answer is not a valid manifest: " followed by a reason. packageFor's refusals are
 * whole messages of their own. When a manifest has a platforms object, that object alone decides,
 * and the top-level url and signature serve only without it.
 */
#include "platform/updater/update_manifest.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillmark {
namespace {

// The message of the UpdateManifestError `work` threw; "accepted" when it threw none.
template <typename Work>
std::string refusalOf(Work work) {
  // Only UpdateManifestError is caught, so any other exception fails the test instead of counting
  // as a refusal.
  try {
    work();
  } catch (const UpdateManifestError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(UpdateManifest, RefusesAnswersThatAreNotManifests) {
  struct Case {
    const char* text;
    const char* why;
  };
  // Empty text and cut-off JSON are both "not JSON". An empty "version" counts as missing, while a
  // number counts as "not text". A null signature is "not text", so null is not taken as absent.
  // Errors inside a platform entry carry that platform's name.
  const Case cases[] = {
      {"", "it is not JSON"},
      {"<html>Bad gateway</html>", "it is not JSON"},
      {"{\"version\": \"0.2.0\"", "it is not JSON"},
      {"[]", "it is not a JSON object"},
      {"\"0.2.0\"", "it is not a JSON object"},
      {"{}", "\"version\" is missing"},
      {R"({"version": ""})", "\"version\" is missing"},
      {R"({"version": 2})", "\"version\" is not text"},
      {R"({"version": "0.2.0", "notes": ["a"]})", "\"notes\" is not text"},
      {R"({"version": "0.2.0", "pub_date": 5})", "\"pub_date\" is not text"},
      {R"({"version": "0.2.0", "platforms": []})", "\"platforms\" is not an object"},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": "https://x/p"}})",
       "the platform \"linux-x86_64\": it is not an object"},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": 1, "signature": "c2ln"}}})",
       "the platform \"linux-x86_64\": \"url\" is not text"},
      {R"({"version": "0.2.0", "url": "https://x/p", "signature": null})", "\"signature\" is not text"},
  };
  for (const Case& c : cases) {
    // Every reason is checked with the shared prefix prepended, so the prefix is part of what each
    // case asserts.
    EXPECT_EQ(refusalOf([&] { parseUpdateManifest(c.text); }),
              std::string("the update feed's answer is not a valid manifest: ") + c.why)
        << c.text;
  }
}

TEST(UpdateManifest, PicksThePlatformsEntryElseTheTopLevelPackage) {
  struct Case {
    const char* text;
    // A null url means the case expects packageFor to refuse with `refusal`.
    const char* url;  // null: no package for linux-x86_64, for `refusal`
    const char* refusal = "";
  };
  // Platform keys must match exactly: "linux-x86_64-appimage" does not serve "linux-x86_64". A
  // missing url is reported as "no address" and a missing signature as "no signature", and a
  // top-level signature without a url fails the same way.
  const Case cases[] = {
      {R"({"version": "0.2.0", "notes": "n", "pub_date": "2026-12-15T19:23:08.123Z",
           "platforms": {"windows-x86_64": {"url": "w", "signature": "s"},
                         "linux-x86_64": {"url": "l", "signature": "s"}}})",
       "l"},
      {R"({"version": "0.2.0", "url": "top", "signature": "s"})", "top"},
      // With both, the platforms decide, even when this one is missing there.
      {R"({"version": "0.2.0", "url": "top", "signature": "s",
           "platforms": {"linux-x86_64": {"url": "l", "signature": "s"}}})",
       "l"},
      {R"({"version": "0.2.0", "url": "top", "signature": "s",
           "platforms": {"windows-x86_64": {"url": "w", "signature": "s"}}})",
       nullptr, "the update feed has no package for linux-x86_64"},
      {R"({"version": "0.2.0",
           "platforms": {"linux-x86_64-appimage": {"url": "a", "signature": "s"}}})",
       nullptr, "the update feed has no package for linux-x86_64"},
      {R"({"version": "0.2.0"})", nullptr, "the update feed has no package for linux-x86_64"},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "l"}}})", nullptr,
       "the update feed's package for linux-x86_64 has no signature"},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"signature": "s"}}})", nullptr,
       "the update feed's package for linux-x86_64 has no address"},
      {R"({"version": "0.2.0", "signature": "s"})", nullptr,
       "the update feed's package for linux-x86_64 has no address"},
  };
  for (const Case& c : cases) {
    // Every case parses, including those without a usable package. The missing package only shows
    // when packageFor is asked for it.
    UpdateManifest manifest = parseUpdateManifest(c.text);
    EXPECT_EQ(manifest.version, "0.2.0");
    if (c.url != nullptr) {
      EXPECT_EQ(packageFor(manifest, "linux-x86_64").url, c.url) << c.text;
    } else {
      EXPECT_EQ(refusalOf([&] { packageFor(manifest, "linux-x86_64"); }), c.refusal) << c.text;
    }
  }
}

TEST(UpdateManifest, ToleratesMembersItDoesNotKnow) {
  // "channel" and "size" are unknown members and are skipped, and the top-level url and signature
  // still make the package.
  UpdateManifest manifest = parseUpdateManifest(
      R"({"version": "0.3.0", "channel": 7, "url": "u", "signature": "s", "size": 12})");
  EXPECT_EQ(packageFor(manifest, "linux-x86_64").signature, "s");
}

}  // namespace
}  // namespace quillmark
