// SHA-256 in lower-case hexadecimal: the file identity, account key, release
// checksum and delta hash. Texts are hashed as their UTF-8 bytes.
#pragma once

#include <memory>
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

}  // namespace quillmark
