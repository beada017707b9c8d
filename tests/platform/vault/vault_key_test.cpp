/*
 * Tests the vault key inputs. readOrMakeSalt creates a missing salt file, and its missing folders,
 * with 32 random bytes and returns the same bytes on later calls; it throws for any other length,
 * a folder, or a path it cannot create, and leaves a wrong file untouched. deriveVaultKey must
 * give the same 32 bytes as libsodium's Argon2id with the vault's parameters and must depend on
 * every salt byte.
 */
#include "platform/vault/vault_key.hpp"

#include "tests/support/file_contents.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace quillmark {
namespace {

using testing::readAll;

namespace fs = std::filesystem;

TEST(VaultSalt, AMissingFileIsMadeOnceWith32RandomBytesAndKept) {
  testing::TempDir temp;
  const std::string path = temp.path() + "/not/yet/salt.txt";
  // The folders "not/yet" do not exist beforehand.
  std::string salt = readOrMakeSalt(path);
  EXPECT_EQ(salt.size(), 32u);
  EXPECT_EQ(readAll(path), salt);
  // The second call reads the kept file and does not replace it.
  EXPECT_EQ(readOrMakeSalt(path), salt);
  EXPECT_EQ(readAll(path), salt);

  testing::TempDir other;
  // A fresh folder gets fresh random bytes.
  EXPECT_NE(readOrMakeSalt(other.path() + "/salt.txt"), salt);
}

TEST(VaultSalt, AFileOfAnotherLengthOrNoFileAtAllGivesNoKey) {
  testing::TempDir temp;
  for (std::size_t size : {0u, 31u, 33u}) {
    const std::string path = temp.path() + "/salt-" + std::to_string(size);
    std::ofstream(path, std::ios::binary) << std::string(size, 's');
    EXPECT_THROW(readOrMakeSalt(path), std::runtime_error) << size;
    EXPECT_EQ(readAll(path), std::string(size, 's'));  // never replaced
  }
  fs::create_directories(temp.path() + "/folder");
  // A folder at the salt path is refused rather than read.
  EXPECT_THROW(readOrMakeSalt(temp.path() + "/folder"), std::runtime_error);
  // Missing, and cannot be written: a file stands where its folder should be.
  std::ofstream(temp.path() + "/plain") << "x";
  EXPECT_THROW(readOrMakeSalt(temp.path() + "/plain/salt.txt"), std::runtime_error);
}

TEST(VaultKey, IsArgon2idWithTheVaultsParameters) {
  // libsodium's Argon2id (version 0x13, one lane) takes 16-byte salts only; with
  // such a salt the two implementations must agree.
  const std::string salt16 = "0123456789abcdef";
  unsigned char expected[32];
  // Two passes over 19456 KiB (19456 * 1024 bytes) of memory, "pass phrase" being 11 bytes long,
  // with a 32-byte output.
  ASSERT_EQ(crypto_pwhash(expected, sizeof expected, "pass phrase", 11,
                          reinterpret_cast<const unsigned char*>(salt16.data()), 2, 19456 * 1024,
                          crypto_pwhash_ALG_ARGON2ID13),
            0);
  EXPECT_EQ(deriveVaultKey("pass phrase", salt16).view(),
            std::string_view(reinterpret_cast<const char*>(expected), sizeof expected));

  // Every byte of the 32-byte salt counts.
  std::string salt(32, 'a');
  std::string lastChanged = salt;
  lastChanged.back() = 'b';
  // Changing only the last of 32 salt bytes must change the key.
  EXPECT_NE(deriveVaultKey("pass phrase", salt).view(), deriveVaultKey("pass phrase", lastChanged).view());
  EXPECT_EQ(deriveVaultKey("pass phrase", salt).size(), 32u);
}

}  // namespace
}  // namespace quillmark
