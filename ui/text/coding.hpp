// Encodings of bytes and what is made from bytes: SHA-256 (the file identity,
// account key, release checksum and delta hash; texts are hashed as their UTF-8
// bytes), Base64 in its three forms, and cryptographic random bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

std::string sha256Hex(std::string_view bytes);

// The same digest as its 32 raw bytes (for Base64 hash sources and signatures).
std::string sha256Digest(std::string_view bytes);

// The first 16 characters of sha256Hex.
std::string shortHash(std::string_view bytes);

// Incremental SHA-256 for data that arrives in pieces (a download, a big text).
class Sha256 {
 public:
  Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  ~Sha256();

  void update(std::string_view bytes);
  // The digest as 64 hex digits. The hasher must not be used afterwards.
  std::string finishHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Base64 text for tokens and form values: the URL-safe alphabet without padding,
// the standard alphabet with padding (keys and signatures), and the standard
// alphabet without padding (the vault's age headers). Decoding is strict: a text
// whose unused last bits are not zero is refused, so each value has one text.
std::string base64UrlEncode(std::string_view bytes);

std::string base64Encode(std::string_view bytes);
// None when the text is not padded standard Base64.
std::optional<std::string> base64Decode(std::string_view text);

std::string base64RawEncode(std::string_view bytes);
// None when the text is not unpadded standard Base64.
std::optional<std::string> base64RawDecode(std::string_view text);

// Cryptographic random bytes from the operating system (through libsodium).
std::string randomBytes(std::size_t count);

}  // namespace quillmark
