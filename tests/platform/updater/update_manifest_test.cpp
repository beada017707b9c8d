#include "platform/updater/update_manifest.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(UpdateManifest, RefusesAnswersThatAreNotManifests) {
  const char* cases[] = {
      "",
      "<html>Bad gateway</html>",
      "{\"version\": \"0.2.0\"",
      "[]",
      "\"0.2.0\"",
      "{}",
      R"({"version": ""})",
      R"({"version": 2})",
      R"({"version": "0.2.0", "notes": ["a"]})",
      R"({"version": "0.2.0", "pub_date": 5})",
      R"({"version": "0.2.0", "platforms": []})",
      R"({"version": "0.2.0", "platforms": {"linux-x86_64": "https://x/p"}})",
      R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": 1, "signature": "c2ln"}}})",
      R"({"version": "0.2.0", "url": "https://x/p", "signature": null})",
  };
  for (const char* text : cases) {
    EXPECT_THROW(parseUpdateManifest(text), UpdateManifestError) << text;
  }
}

TEST(UpdateManifest, PicksThePlatformsEntryElseTheTopLevelPackage) {
  struct Case {
    const char* text;
    const char* url;  // null: no package for linux-x86_64
  };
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
       nullptr},
      {R"({"version": "0.2.0",
           "platforms": {"linux-x86_64-appimage": {"url": "a", "signature": "s"}}})",
       nullptr},
      {R"({"version": "0.2.0"})", nullptr},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "l"}}})", nullptr},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"signature": "s"}}})", nullptr},
      {R"({"version": "0.2.0", "signature": "s"})", nullptr},
  };
  for (const Case& c : cases) {
    UpdateManifest manifest = parseUpdateManifest(c.text);
    EXPECT_EQ(manifest.version, "0.2.0");
    if (c.url != nullptr) {
      EXPECT_EQ(packageFor(manifest, "linux-x86_64").url, c.url) << c.text;
    } else {
      EXPECT_THROW(packageFor(manifest, "linux-x86_64"), UpdateManifestError) << c.text;
    }
  }
}

TEST(UpdateManifest, ToleratesMembersItDoesNotKnow) {
  UpdateManifest manifest = parseUpdateManifest(
      R"({"version": "0.3.0", "channel": 7, "url": "u", "signature": "s", "size": 12})");
  EXPECT_EQ(packageFor(manifest, "linux-x86_64").signature, "s");
}

}  // namespace
}  // namespace quillmark
