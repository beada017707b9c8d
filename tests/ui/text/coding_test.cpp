/*
 * Checks the hashing and encoding helpers against fixed outputs: SHA-256 whole and in pieces, the
 * short hash as the first 16 hex digits of the full one, three Base64 flavours and how strictly
 * each decodes, and random bytes of the asked length.
 */
#include "ui/text/coding.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(shortHash("abc"), "ba7816bf8f01cfea");
  // A 32-byte digest is ten full 3-byte groups plus 2 bytes, so it encodes to 44 characters ending
  // in one '='.
  EXPECT_EQ(base64Encode(sha256Digest("abc")), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
  // Text is hashed as its UTF-8 bytes.
  EXPECT_EQ(sha256Hex("é"), sha256Hex(std::string("\xC3\xA9")));
}

TEST(Sha256, IncrementalEqualsWhole) {
  std::string data(100000, 'x');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  Sha256 hasher;
  // Chunks of 777 bytes cross the 64-byte block edges at odd points. 100000 bytes give 128 full
  // chunks and a last one of 544 bytes, which substr clamps.
  for (std::size_t i = 0; i < data.size(); i += 777) hasher.update(std::string_view(data).substr(i, 777));
  EXPECT_EQ(hasher.finishHex(), sha256Hex(data));
}

TEST(Base64, UrlSafeWithoutPadding) {
  EXPECT_EQ(base64UrlEncode("\xfb\xff"), "-_8");
  EXPECT_EQ(base64UrlEncode(""), "");
}

TEST(Base64, StandardWithPadding) {
  EXPECT_EQ(base64Encode("ab"), "YWI=");
  EXPECT_EQ(base64Decode("YWI="), std::string("ab"));
  EXPECT_EQ(base64Decode("YWI"), std::nullopt);
  EXPECT_EQ(base64Decode("Y W I="), std::nullopt);
}

TEST(Base64, StandardWithoutPaddingIsCanonical) {
  EXPECT_EQ(base64RawEncode("\xfb\xff"), "+/8");
  EXPECT_EQ(base64RawDecode("+/8"), std::string("\xfb\xff"));
  EXPECT_EQ(base64RawDecode("+/8="), std::nullopt);  // padding
  EXPECT_EQ(base64RawDecode("-_8"), std::nullopt);   // URL-safe letters
  // Three characters carry 18 bits for 2 bytes, so the last 2 bits must be zero, or two texts
  // would decode to one value.
  EXPECT_EQ(base64RawDecode("+/9"), std::nullopt);   // unused bits set
  EXPECT_EQ(base64RawDecode("+/8\n"), std::nullopt);
}

TEST(RandomBytes, GivesTheCountAskedAndVaries) {
  EXPECT_EQ(randomBytes(0).size(), 0u);
  EXPECT_EQ(randomBytes(32).size(), 32u);
  EXPECT_NE(randomBytes(32), randomBytes(32));
}

}  // namespace
}  // namespace quillmark
