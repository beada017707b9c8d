/*
 * Tests the byte layout of VaultState. serialiseVaultState writes a version byte, then a
 * little-endian u32 count of clients, each with a length-prefixed name and a count of
 * length-prefixed key and value pairs; parseVaultState must reproduce any bytes, including NULs
 * and 0xff, and throw runtime_error for a prefix, another version, trailing bytes, a repeated or
 * out-of-order client, a repeated record, or a length or count beyond the input.
 */
#include "platform/vault/vault_state.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quillmark {
namespace {

// Covers multibyte UTF-8, an empty value, NUL and 0xff inside keys and values, and a client with
// no records.
VaultState sample() {
  VaultState state;
  state.clients["recorder"] = {{"token", "abc\xe2\x80\x99"}, {"empty", ""}};
  state.clients["other"] = {{std::string("bin\0ary", 7), std::string("\0\xff", 2)}};
  state.clients["no records"] = {};
  return state;
}

TEST(VaultState, RoundTripsClientsAndRecordsOfAnyBytes) {
  VaultState state = sample();
  EXPECT_EQ(parseVaultState(serialiseVaultState(state)).clients, state.clients);
  EXPECT_TRUE(parseVaultState(serialiseVaultState(VaultState{})).clients.empty());
}

TEST(VaultState, TheLayoutIsVersionedAndLittleEndian) {
  VaultState state;
  state.clients["c"] = {{"k", "vv"}};
  // Version 1, one client, name "c", one record, key "k" and value "vv": 1 + 4 + 5 + 4 + 5 + 6 =
  // 25 bytes.
  EXPECT_EQ(serialiseVaultState(state), std::string("\x01"
                                                    "\x01\0\0\0"
                                                    "\x01\0\0\0c"
                                                    "\x01\0\0\0"
                                                    "\x01\0\0\0k"
                                                    "\x02\0\0\0vv",
                                                    1 + 4 + 5 + 4 + 5 + 6));
}

TEST(VaultState, EveryCutShortFormIsRefused) {
  std::string bytes = serialiseVaultState(sample());
  // Every strict prefix, the empty one included, must be refused.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_THROW(parseVaultState(bytes.substr(0, size)), std::runtime_error) << size;
  }
}

TEST(VaultState, RefusesDamagedForms) {
  std::string good = serialiseVaultState(sample());
  // Version 1 and a client count of 2; client is name "a" with zero records.
  std::string twoClients("\x01\x02\0\0\0", 5);
  std::string client = std::string("\x01\0\0\0a", 5) + std::string("\0\0\0\0", 4);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"another version", "\x02" + good.substr(1)},
      {"a byte after the end", good + "x"},
      {"a client twice", twoClients + client + client},
      {"clients out of order",
       twoClients + std::string("\x01\0\0\0b\0\0\0\0", 9) + std::string("\x01\0\0\0a\0\0\0\0", 9)},
      {"a record twice", std::string("\x01\x01\0\0\0\x01\0\0\0a\x02\0\0\0", 14) +
                             std::string("\x01\0\0\0k\0\0\0\0", 9) +
                             std::string("\x01\0\0\0k\0\0\0\0", 9)},
      {"a length past the end", std::string("\x01\x01\0\0\0\xff\xff\xff\xff", 9)},
      {"a count past the end", std::string("\x01\xff\xff\xff\xff", 5)},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(parseVaultState(c.bytes), std::runtime_error) << c.what;
  }
}

}  // namespace
}  // namespace quillmark
