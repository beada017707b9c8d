// Replays the snapshot fuzzer's kept inputs through the same readers: each one
// is read or refused with the reader's own error, nothing else (the sanitizer
// build checks the rest).
#include "platform/vault/age_error.hpp"
#include "platform/vault/age_header.hpp"
#include "platform/vault/age_stream.hpp"
#include "platform/vault/state_compression.hpp"
#include "platform/vault/vault_state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace quillmark {
namespace {

TEST(SnapshotReadersCorpus, EveryKeptInputIsReadOrRefusedCleanly) {
  const std::filesystem::path corpus =
      std::filesystem::path(QUILLMARK_SOURCE_DIR) / "fuzz/corpus/vault_snapshot";
  // Inputs whose MAC does not match this fixed 16-byte key must fail only as mac.
  const SecretBytes fileKey(std::string_view("YELLOW SUBMARINE"));
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    try {
      AgeHeader header = parseAgeHeader(bytes);
      // Whatever the parser accepts, its offsets must stay ordered and inside the input.
      EXPECT_LE(header.macedSize, header.payloadStart);
      EXPECT_LE(header.payloadStart, bytes.size());
      try {
        verifyAgeHeaderMac(bytes, header, fileKey);
      } catch (const AgeError& e) {
        // A MAC failure is caught here so the payload reader still runs on the same input.
        EXPECT_EQ(e.kind(), AgeFailure::mac);
      }
      openAgePayload(fileKey, std::string_view(bytes).substr(header.payloadStart));
    } catch (const AgeError&) {
    }
    // Each input also goes to the state parser, raw and after decompression; only runtime_error is
    // tolerated, and any other exception fails the test.
    try {
      parseVaultState(bytes);
    } catch (const std::runtime_error&) {
    }
    try {
      parseVaultState(decompressVaultState(bytes));
    } catch (const std::runtime_error&) {
    }
    ++inputs;
  }
  // Guards against a missing or empty corpus folder letting the test pass with nothing read.
  EXPECT_GT(inputs, 0) << "no corpus in " << corpus;
}

}  // namespace
}  // namespace quillmark
