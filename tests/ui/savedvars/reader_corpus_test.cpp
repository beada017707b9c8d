// Replays the fuzzer's kept inputs: each one must give a tree or a
// SavedVariablesError, and nothing else (the sanitizer build checks the rest).
#include "ui/savedvars/reader.hpp"

#include "tests/support/file_contents.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quillmark {
namespace {

TEST(SavedVariablesReaderCorpus, EveryKeptInputGivesATreeOrAnError) {
  std::filesystem::path corpus = std::filesystem::path(QUILLMARK_SOURCE_DIR) / "fuzz" / "corpus" / "reader";
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::string bytes = testing::readAll(entry.path());
    SCOPED_TRACE(entry.path().filename().string());
    try {
      parseSavedVariables(bytes);
    } catch (const SavedVariablesError& e) {
      EXPECT_NE(std::string(e.what()).find(" at line "), std::string::npos);
    }
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "no corpus in " << corpus;
}

}  // namespace
}  // namespace quillmark
