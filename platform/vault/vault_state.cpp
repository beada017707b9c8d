#include "platform/vault/vault_state.hpp"

#include <cstdint>
#include <stdexcept>

namespace quillmark {

namespace {

// Version 1: the version byte, then the clients in ascending name order, each
// its records in ascending key order. Every count and length is a 32-bit
// little-endian number:
//   1, clientCount, { nameLength, name, recordCount, { keyLength, key, valueLength, value } }
constexpr unsigned char kVersion = 1;

void putNumber(std::string& out, std::size_t value) {
  if (value > UINT32_MAX) throw std::length_error("a vault entry is too large to store");
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xff);
}

void putText(std::string& out, std::string_view text) {
  putNumber(out, text.size());
  out.append(text);
}

[[noreturn]] void damaged(const std::string& why) {
  throw std::runtime_error("the vault's contents are damaged: " + why);
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  std::uint32_t number() {
    if (rest_.size() < 4) damaged("they end early");
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
      value = (value << 8) | static_cast<unsigned char>(rest_[static_cast<std::size_t>(i)]);
    }
    rest_.remove_prefix(4);
    return value;
  }
  std::string text() {
    std::uint32_t size = number();
    if (rest_.size() < size) damaged("they end early");
    std::string value(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return value;
  }
  unsigned char byte() {
    if (rest_.empty()) damaged("they are empty");
    auto value = static_cast<unsigned char>(rest_.front());
    rest_.remove_prefix(1);
    return value;
  }
  bool atEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace

std::string serialiseVaultState(const VaultState& state) {
  std::string out(1, static_cast<char>(kVersion));
  putNumber(out, state.clients.size());
  for (const auto& [name, records] : state.clients) {
    putText(out, name);
    putNumber(out, records.size());
    for (const auto& [key, value] : records) {
      putText(out, key);
      putText(out, value);
    }
  }
  return out;
}

VaultState parseVaultState(std::string_view bytes) {
  Reader in(bytes);
  unsigned char version = in.byte();
  if (version != kVersion) damaged("unknown layout version " + std::to_string(version));
  VaultState state;
  // Counts are not trusted for reserving: each entry is read, and bounded by
  // the bytes that are really there, before it is kept.
  for (std::uint32_t clients = in.number(); clients > 0; --clients) {
    std::string name = in.text();
    if (!state.clients.empty() && !(state.clients.rbegin()->first < name)) {
      damaged("the clients are repeated or out of order");
    }
    VaultRecords& records = state.clients[name];
    for (std::uint32_t count = in.number(); count > 0; --count) {
      std::string key = in.text();
      if (!records.empty() && !(records.rbegin()->first < key)) {
        damaged("the records of client " + name + " are repeated or out of order");
      }
      std::string value = in.text();
      records.emplace_hint(records.end(), std::move(key), std::move(value));
    }
  }
  if (!in.atEnd()) damaged("bytes follow the last client");
  return state;
}

}  // namespace quillmark
