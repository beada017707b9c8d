// Replays the probe's fuzzing corpus: every input the fuzzer found interesting
// must still end in a result or in a bad number inside the text.
#include "ui/savedvars/probe.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/file_contents.hpp"

namespace quillmark {
namespace {

TEST(SavedDataProbeCorpus, EveryInputEndsInAResultOrABadNumber) {
  const std::filesystem::path corpus = std::filesystem::path(QUILLMARK_SOURCE_DIR) / "fuzz/corpus/probe";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  bool any = false;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::string text = testing::readAll(entry.path());
    any = true;
    try {
      probeSavedData(text);
    } catch (const BadNumberError& error) {
      EXPECT_LE(error.position(), text.size()) << entry.path();
    }
  }
  EXPECT_TRUE(any) << "the corpus is empty";
}

}  // namespace
}  // namespace quillmark
