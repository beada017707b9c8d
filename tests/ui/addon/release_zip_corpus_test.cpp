// Replays the release check's fuzzing corpus: every input the fuzzer found
// interesting must still end in content or in a refusal of the release.
#include "ui/addon/release_zip.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/file_contents.hpp"

namespace quillmark {
namespace {

TEST(ReleaseZipCorpus, EveryInputEndsInContentOrARefusal) {
  const std::filesystem::path corpus =
      std::filesystem::path(QUILLMARK_SOURCE_DIR) / "fuzz/corpus/release_zip";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  bool anyAccepted = false;
  bool anyRefused = false;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::string bytes = testing::readAll(entry.path());
    try {
      checkReleaseZip(bytes);
      anyAccepted = true;
    } catch (const BadReleaseError&) {
      anyRefused = true;
    }
  }
  EXPECT_TRUE(anyAccepted && anyRefused) << "the corpus lacks an accepted or a refused archive";
}

}  // namespace
}  // namespace quillmark
