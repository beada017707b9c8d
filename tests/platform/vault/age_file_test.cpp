/*
 * Tests the pass-phrase age file layer: HKDF-SHA256 against fixed outputs, round trips through
 * encryptAgeFile and decryptAgeFile at sizes around the 64 KiB chunk, the exact header written,
 * the header parser's count limits, and the AgeFailure kind that each kind of damage gives.
 * failureOf turns a decryption that must fail into its kind, so damage cases can be listed as
 * data. The header layer is also called directly through parseAgeHeader, writeAgeHeader and
 * verifyAgeHeaderMac. Work factor kQuick is passed to every encryption and then appears in the
 * written stanza.
 */
#include "platform/vault/age_error.hpp"
#include "platform/vault/age_file.hpp"
#include "platform/vault/age_header.hpp"
#include "platform/vault/hkdf.hpp"
#include "ui/text/coding.hpp"

#include <gtest/gtest.h>

#include <sodium.h>

#include <string>

namespace quillmark {
namespace {

// Work factor 10 keeps each run at a millisecond; 19 is the vault's business.
constexpr int kQuick = 10;

// libsodium writes a terminating NUL, so the buffer is one byte longer than the two digits per
// byte and pop_back removes that NUL; 3 bytes give 6 characters.
std::string hex(std::string_view bytes) {
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                 bytes.size());
  out.pop_back();
  return out;
}

// Returns the kind carried by the AgeError that decryption throws. If the file opens, the test is
// marked failed, and header is returned only so the function has a value.
AgeFailure failureOf(std::string_view passphrase, std::string_view file) {
  try {
    decryptAgeFile(passphrase, file);
  } catch (const AgeError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "the file opened";
  return AgeFailure::header;
}

TEST(Hkdf, MatchesTheRfcCases) {
  std::string inputKey(22, '\x0b');
  std::string salt;
  // char c runs from 0 to 0x0c inclusive, so the salt is 13 bytes; the second expectation below
  // passes an empty salt and empty info instead.
  for (char c = 0; c <= 0x0c; ++c) salt += c;
  // RFC 5869 cases 1 and 3, their first 32 bytes.
  EXPECT_EQ(hex(hkdfSha256(inputKey, salt, "\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9").view()),
            "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf");
  EXPECT_EQ(hex(hkdfSha256(inputKey, "", "").view()),
            "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d");
}

TEST(AgeFile, RoundTripsAcrossChunkBoundaries) {
  const std::size_t chunk = 64 * 1024;
  // Empty, one byte, one short of a chunk, exactly one chunk, one over, and three full chunks: the
  // cases where the last chunk is empty, full or partial.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, chunk - 1, chunk, chunk + 1, 3 * chunk}) {
    std::string plaintext(size, '\0');
    // Each byte mixes its index with the size, so plaintexts of different sizes differ and a
    // reordered chunk would not compare equal.
    for (std::size_t i = 0; i < size; ++i) plaintext[i] = static_cast<char>(i * 7 + size);
    std::string file = encryptAgeFile("correct horse", plaintext, kQuick);
    EXPECT_EQ(decryptAgeFile("correct horse", file), plaintext) << size << " bytes";
  }
}

TEST(AgeFile, WritesOneCanonicalScryptStanzaAndFreshBytesEachTime) {
  std::string first = encryptAgeFile("phrase", "same", kQuick);
  std::string second = encryptAgeFile("phrase", "same", kQuick);
  EXPECT_NE(first, second);  // fresh salt, file key and nonce

  // The header is parsed apart from decryption so its stanza, arguments and payloadStart can be
  // checked one by one.
  AgeHeader header = parseAgeHeader(first);
  ASSERT_EQ(header.stanzas.size(), 1u);
  EXPECT_EQ(header.stanzas[0].type, "scrypt");
  ASSERT_EQ(header.stanzas[0].args.size(), 2u);
  // The first argument is the salt in unpadded Base64 and must decode to 16 bytes; the second is
  // the work factor written in decimal.
  EXPECT_EQ(base64RawDecode(header.stanzas[0].args[0])->size(), 16u);
  EXPECT_EQ(header.stanzas[0].args[1], "10");
  EXPECT_EQ(header.stanzas[0].body.size(), 32u);
  // Nonce, then one sealed chunk of 4 bytes and its tag.
  EXPECT_EQ(first.size() - header.payloadStart, 16u + 4u + 16u);
}

TEST(AgeFile, AStanzaBodyOfWholeLinesEndsWithAnEmptyLine) {
  SecretBytes fileKey(std::string(16, 'k'));
  // 48 bytes encode to exactly 64 Base64 characters (48 / 3 * 4), so the body fills one whole line
  // and must be followed by an empty line before the "---" line.
  AgeStanza stanza{"test", {"a"}, std::string(48, 'b')};  // exactly 64 columns of Base64
  std::string header = writeAgeHeader({stanza}, fileKey);
  EXPECT_NE(header.find("\n" + base64RawEncode(stanza.body) + "\n\n---"), std::string::npos);
  AgeHeader parsed = parseAgeHeader(header);
  ASSERT_EQ(parsed.stanzas.size(), 1u);
  EXPECT_EQ(parsed.stanzas[0].body, stanza.body);
  // The MAC that writeAgeHeader appends must verify against the same file key once the header is
  // parsed back.
  EXPECT_NO_THROW(verifyAgeHeaderMac(header, parsed, fileKey));
}

TEST(AgeFile, AHeaderWithAbsurdlyManyStanzasOrArgumentsIsRefusedAsItIsRead) {
  std::string manyStanzas = "age-encryption.org/v1\n";
  // 65 stanzas, each "-> a" with an empty body; the second header has one stanza with "a" plus 16
  // "b" arguments, 17 in all.
  for (int i = 0; i < 65; ++i) manyStanzas += "-> a\n\n";
  // A 43-character MAC line keeps the header well formed apart from the counts.
  manyStanzas += "--- " + std::string(43, 'A') + "\n";
  std::string manyArguments = "age-encryption.org/v1\n-> a";
  for (int i = 0; i < 16; ++i) manyArguments += " b";
  manyArguments += "\n\n--- " + std::string(43, 'A') + "\n";
  for (const std::string& file : {manyStanzas, manyArguments}) {
    try {
      parseAgeHeader(file);
      // Reached only if parsing succeeded, which fails the test.
      ADD_FAILURE() << "read a header of " << file.size() << " bytes";
    } catch (const AgeError& e) {
      EXPECT_EQ(e.kind(), AgeFailure::header);
      // The message must say "too many", so the refusal comes from the count check and not from
      // some other header rule.
      EXPECT_NE(std::string(e.what()).find("too many"), std::string::npos) << e.what();
    }
  }
}

TEST(AgeFile, RefusesWhatWasChangedOrCannotBeOpened) {
  // 70000 bytes seal as one full 65536-byte chunk followed by a last chunk of 4464 bytes.
  std::string file = encryptAgeFile("phrase", std::string(70000, 'x'), kQuick);
  std::size_t payloadStart = parseAgeHeader(file).payloadStart;
  EXPECT_EQ(failureOf("other phrase", file), AgeFailure::noMatch);

  std::string renumbered = file;
  // Raising the work factor from 10 to 11 derives another key from the same phrase, so unwrapping
  // fails as noMatch rather than as a header or MAC failure.
  renumbered.replace(renumbered.find(" 10\n"), 4, " 11\n");
  EXPECT_EQ(failureOf("phrase", renumbered), AgeFailure::noMatch);

  struct Damage {
    const char* what;
    std::string file;
    AgeFailure expected;
  };
  // A character inside the MAC's Base64: the last one also carries unused bits,
  // whose change would make the text non-canonical instead of the MAC wrong.
  std::string flippedMac = file;
  // The header ends in "--- ", 43 MAC characters and "\n", so payloadStart - 10 lands inside the
  // MAC text; swapping A and B always changes the character.
  flippedMac[payloadStart - 10] = flippedMac[payloadStart - 10] == 'A' ? 'B' : 'A';
  std::string flippedPayload = file;
  // Byte 20 of the payload is byte 4 of the first chunk's ciphertext, since the 16-byte nonce
  // comes first.
  flippedPayload[payloadStart + 20] ^= 1;
  // A file cut inside the nonce counts as header damage, while a whole nonce with missing, cut,
  // changed, extra or unfinished chunks counts as payload damage; the first chunk alone is
  // complete but is not marked last.
  const Damage cases[] = {
      {"empty", "", AgeFailure::header},
      {"cut inside the header", file.substr(0, 40), AgeFailure::header},
      {"changed MAC", flippedMac, AgeFailure::mac},
      {"cut before the nonce ends", file.substr(0, payloadStart + 8), AgeFailure::header},
      {"nonce without chunks", file.substr(0, payloadStart + 16), AgeFailure::payload},
      {"changed payload byte", flippedPayload, AgeFailure::payload},
      {"last chunk cut", file.substr(0, file.size() - 1), AgeFailure::payload},
      {"first chunk alone", file.substr(0, payloadStart + 16 + 65536 + 16), AgeFailure::payload},
      {"extended", file + "x", AgeFailure::payload},
  };
  // Each case decrypts with the right phrase, so any failure comes from the damage alone.
  for (const Damage& damage : cases) {
    EXPECT_EQ(failureOf("phrase", damage.file), damage.expected) << damage.what;
  }
}

}  // namespace
}  // namespace quillmark
