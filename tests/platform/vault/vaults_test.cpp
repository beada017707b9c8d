// The vault's operations on real files. Saves seal with scrypt at a work factor
// of 10 rather than the program's 19 (over a second and about 515 MiB each); the
// host's tests save once at 19.
#include "platform/vault/vaults.hpp"

#include "platform/vault/age_file.hpp"
#include "platform/vault/snapshot.hpp"
#include "platform/vault/state_compression.hpp"
#include "platform/vault/vault_key.hpp"
#include "tests/support/failure_of.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/unprivileged.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace quillmark {
namespace {

using testing::failureOf;
using testing::readAll;

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Truncates, so the file holds exactly the given bytes afterwards.
void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sorted file names, so a stray temporary file beside the snapshot shows up in comparisons.
std::vector<std::string> entriesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

const SecretBytes kPhrase(std::string_view("alpha-bravo-charlie-x"));
constexpr int kWorkFactor = 10;

class VaultsTest : public ::testing::Test {
 protected:
  testing::TempDir temp;
  const std::string saltPath = temp.path() + "/local/salt.txt";
  const std::string folder = temp.path() + "/data";
  const std::string snapshot = folder + "/token.hold";

  // A vault saved with one client and one record.
  void saveSample() {
    Vaults vaults(saltPath, kWorkFactor);
    vaults.initialise(snapshot, kPhrase);
    vaults.createClient(snapshot, "recorder");
    vaults.writeRecord(snapshot, "recorder", "token", "t\xc3\xb6ken");
    vaults.save(snapshot);
  }
};

TEST_F(VaultsTest, AVaultWithoutAFileStartsEmptyAndWritesNothingUntilSaved) {
  Vaults vaults(saltPath, kWorkFactor);
  // Before initialise, any client call reports the snapshot as not initialised.
  EXPECT_THAT(failureOf([&] { vaults.loadClient(snapshot, "recorder"); }),
              HasSubstr("is not initialised"));
  vaults.initialise(snapshot, kPhrase);
  // Initialising with no snapshot still creates the 32-byte salt under local/.
  EXPECT_EQ(readAll(saltPath).size(), 32u);
  // A second initialise of the same snapshot is refused.
  EXPECT_THAT(failureOf([&] { vaults.initialise(snapshot, kPhrase); }), HasSubstr("open already"));

  EXPECT_THAT(failureOf([&] { vaults.loadClient(snapshot, "recorder"); }),
              HasSubstr("holds no client recorder"));
  EXPECT_THAT(failureOf([&] { vaults.readRecord(snapshot, "recorder", "token"); }),
              HasSubstr("holds no client recorder"));
  vaults.createClient(snapshot, "recorder");
  vaults.loadClient(snapshot, "recorder");
  EXPECT_EQ(vaults.readRecord(snapshot, "recorder", "token"), std::nullopt);
  vaults.writeRecord(snapshot, "recorder", "token", "one");
  // A second write to the same key replaces the first.
  vaults.writeRecord(snapshot, "recorder", "token", "two");
  EXPECT_EQ(vaults.readRecord(snapshot, "recorder", "token"), "two");
  EXPECT_THAT(failureOf([&] { vaults.createClient(snapshot, "recorder"); }), HasSubstr("already"));
  EXPECT_EQ(vaults.readRecord(snapshot, "recorder", "token"), "two");  // kept

  vaults.removeRecord(snapshot, "recorder", "token");
  EXPECT_EQ(vaults.readRecord(snapshot, "recorder", "token"), std::nullopt);
  // Removing a record that is already gone is an error, not a no-op.
  EXPECT_THAT(failureOf([&] { vaults.removeRecord(snapshot, "recorder", "token"); }),
              HasSubstr("holds no record token"));
  // Nothing was saved, so even the snapshot's folder was never created.
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(VaultsTest, ASavedVaultOpensAgainWithItsSaltAndPhraseOnly) {
  saveSample();
  // Only the snapshot remains after the save; no temporary file is left.
  EXPECT_EQ(entriesIn(folder), std::vector<std::string>{"token.hold"});
  const std::string saved = readAll(snapshot);
  const std::string salt = readAll(saltPath);

  Vaults otherPhrase(saltPath, kWorkFactor);
  // A wrong phrase and a wrong salt give the same message, and the failed vault stays
  // uninitialised.
  EXPECT_THAT(failureOf([&] { otherPhrase.initialise(snapshot, SecretBytes(std::string_view("alpha-bravo-charlie-y"))); }),
              HasSubstr("another pass phrase or salt?"));
  EXPECT_THAT(failureOf([&] { otherPhrase.loadClient(snapshot, "recorder"); }),
              HasSubstr("is not initialised"));

  // 32 bytes of the right length but the wrong content, so only the derived key differs.
  writeAll(saltPath, std::string(32, 'n'));
  Vaults otherSalt(saltPath, kWorkFactor);
  EXPECT_THAT(failureOf([&] { otherSalt.initialise(snapshot, kPhrase); }),
              HasSubstr("another pass phrase or salt?"));

  writeAll(saltPath, salt);
  Vaults again(saltPath, kWorkFactor);
  again.initialise(snapshot, kPhrase);
  again.loadClient(snapshot, "recorder");
  EXPECT_EQ(again.readRecord(snapshot, "recorder", "token"), "t\xc3\xb6ken");
  EXPECT_EQ(readAll(snapshot), saved);  // opening writes nothing
}

TEST_F(VaultsTest, TwoSavesOfTheSameContentsGiveDifferentBytes) {
  Vaults vaults(saltPath, kWorkFactor);
  vaults.initialise(snapshot, kPhrase);
  vaults.createClient(snapshot, "recorder");
  vaults.save(snapshot);
  const std::string first = readAll(snapshot);
  vaults.save(snapshot);
  const std::string second = readAll(snapshot);
  EXPECT_NE(first, second);
  ASSERT_GE(second.size(), 7u);
  EXPECT_EQ(second.substr(0, 7), std::string("PARTI\x03\x00", 7));
  // After the 7-byte prefix comes an age header whose scrypt stanza carries the work factor the
  // Vaults was given.
  EXPECT_THAT(second.substr(7), HasSubstr("age-encryption.org/v1\n-> scrypt "));
  EXPECT_THAT(second.substr(7), HasSubstr(" 10\n"));  // the factor it was given
}

TEST_F(VaultsTest, ADamagedSnapshotIsRefusedAndLeftAsItWas) {
  saveSample();
  const std::string good = readAll(snapshot);
  // The payload starts after "\n--- " (5 characters), the 43-character MAC and its newline; the
  // assert keeps payload + 30 inside the file.
  const std::size_t payload = good.find("\n--- ") + 5 + 43 + 1;
  ASSERT_LT(payload + 40, good.size());

  // A state that is not a vault's, sealed properly with the right key.
  SecretBytes key = deriveVaultKey(kPhrase.view(), readAll(saltPath));
  std::string badState = std::string("PARTI\x03\x00", 7) +
                         encryptAgeFile(key.view(), compressVaultState("\x01junk"), kWorkFactor);

  std::string flipped = good;
  // Byte 30 of the payload lies in the first chunk's ciphertext, after the 16-byte nonce.
  flipped[payload + 30] ^= 0x20;
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"another magic", "PARTY" + good.substr(5), "does not start with PARTI"},
      {"another version", "PARTI\x04" + good.substr(6), "unknown format version"},
      {"empty", "", "does not start with PARTI"},
      {"cut inside the header", good.substr(0, 60), "not a valid age file"},
      {"cut inside the payload", good.substr(0, good.size() - 3), "payload is damaged"},
      {"a changed payload byte", flipped, "payload is damaged"},
      {"a damaged state inside", badState, "contents are damaged"},
  };
  // For every case: a fresh Vaults reports the cause and the path, stays uninitialised, and leaves
  // the damaged file exactly as written.
  for (const auto& c : cases) {
    writeAll(snapshot, c.bytes);
    Vaults vaults(saltPath, kWorkFactor);
    std::string message = failureOf([&] { vaults.initialise(snapshot, kPhrase); });
    EXPECT_THAT(message, HasSubstr(c.message)) << c.what;
    EXPECT_THAT(message, HasSubstr(snapshot)) << c.what;
    EXPECT_THAT(failureOf([&] { vaults.createClient(snapshot, "recorder"); }),
                HasSubstr("is not initialised"))
        << c.what;
    EXPECT_EQ(readAll(snapshot), c.bytes) << c.what;
  }
}

TEST_F(VaultsTest, ASaveThatCannotFinishLeavesTheFormerSnapshotWhole) {
  Vaults vaults(saltPath, kWorkFactor);
  vaults.initialise(snapshot, kPhrase);
  vaults.createClient(snapshot, "recorder");
  vaults.writeRecord(snapshot, "recorder", "token", "old");
  vaults.save(snapshot);
  const std::string former = readAll(snapshot);

  vaults.writeRecord(snapshot, "recorder", "token", "new");
  // The folder becomes read and search only, so the save cannot create its file there; the attempt
  // runs unprivileged.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  testing::openToOthers(folder);
  std::string message = testing::failureAsUnprivileged([&] { vaults.save(snapshot); });
  // Write permission is restored before the checks below.
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_THAT(message, HasSubstr("cannot write " + snapshot));
  // The former snapshot is untouched and no temporary file is left beside it.
  EXPECT_EQ(readAll(snapshot), former);
  EXPECT_EQ(entriesIn(folder), std::vector<std::string>{"token.hold"});
}

TEST_F(VaultsTest, AKeyThatCannotBeDerivedOpensNothing) {
  // The folder is made first so writeAll can create the wrong-length salt files.
  fs::create_directories(temp.path() + "/local");
  for (std::size_t size : {31u, 33u}) {
    writeAll(saltPath, std::string(size, 's'));
    Vaults vaults(saltPath, kWorkFactor);
    // A wrong-length salt fails with "has no key" and leaves the vault uninitialised.
    EXPECT_THAT(failureOf([&] { vaults.initialise(snapshot, kPhrase); }), HasSubstr("has no key"));
    EXPECT_THAT(failureOf([&] { vaults.createClient(snapshot, "recorder"); }),
                HasSubstr("is not initialised"));
  }
}

}  // namespace
}  // namespace quillmark
