/*
 * Parses minisign public-key and signature files and checks a message against them with
 * libsodium's Ed25519 routines. Both parsers split the text into an exact number of lines, check
 * the comment prefixes, and Base64-decode the data lines to fixed lengths, so any malformed input
 * ends as a MinisignError. verifyMinisign compares the key ids first, then verifies the signature
 * over the message or its BLAKE2b-512 hash, and only then the global signature over the signature
 * bytes and the trusted comment.
 */
#include "platform/updater/minisign.hpp"

#include "ui/text/coding.hpp"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kKeyIdSize = 8;
constexpr std::size_t kSignatureSize = crypto_sign_BYTES;
constexpr std::size_t kKeySize = crypto_sign_PUBLICKEYBYTES;

// The file's lines without their line ends; a last line end is optional, but
// the file must have exactly `count` lines.
std::vector<std::string_view> linesOf(std::string_view file, std::size_t count,
                                      const char* what) {
  std::vector<std::string_view> lines;
  // A line end at the very end leaves the view empty, so no empty last line is counted: "a\nb\n"
  // gives two lines, while "a\n\nb" gives three.
  while (!file.empty()) {
    std::size_t end = file.find('\n');
    std::string_view line = file.substr(0, end);
    // Strips a carriage return, so files with CRLF line ends parse the same way.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
  }
  if (lines.size() != count) {
    throw MinisignError(std::string(what) + " does not have " + std::to_string(count) + " lines");
  }
  return lines;
}

void expectPrefix(std::string_view line, std::string_view prefix, const char* what) {
  if (line.substr(0, prefix.size()) != prefix) {
    throw MinisignError(std::string(what) + " does not start with \"" + std::string(prefix) + "\"");
  }
}

std::string decoded(std::string_view line, std::size_t size, const char* what) {
  std::optional<std::string> bytes = base64Decode(line);
  // A failed decode and a wrong decoded length get the same message.
  if (!bytes || bytes->size() != size) throw MinisignError(std::string(what) + " is malformed");
  return *bytes;
}

const unsigned char* bytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// minisign's way to show a key id: the hexadecimal of the little-endian number.
std::string keyIdText(const unsigned char* id) {
  std::uint64_t value = 0;
  // Reads the bytes from the last to the first, so id[0] ends up as the lowest byte of the number.
  for (std::size_t i = kKeyIdSize; i > 0; --i) value = (value << 8) | id[i - 1];
  // At most sixteen hex digits plus the terminator; %llX drops leading zeros.
  char text[17];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  return text;
}

void initSodium() {
  // Only a negative result is a failure; a repeated call after a success is allowed, which lets
  // every verifyMinisign call it.
  if (sodium_init() < 0) throw MinisignError("the signature check cannot start");
}

}  // namespace

MinisignPublicKey parseMinisignPublicKey(std::string_view file) {
  std::vector<std::string_view> lines = linesOf(file, 2, "the public-key file");
  expectPrefix(lines[0], kUntrustedPrefix, "the public-key file");
  // 42 decoded bytes: the two algorithm bytes, the 8-byte key id and the 32-byte key.
  std::string bytes = decoded(lines[1], 2 + kKeyIdSize + kKeySize, "the public key");
  if (bytes.compare(0, 2, "Ed") != 0) throw MinisignError("the public key is not an Ed25519 key");
  MinisignPublicKey key{};
  std::memcpy(key.keyId.data(), bytes.data() + 2, kKeyIdSize);
  std::memcpy(key.key.data(), bytes.data() + 2 + kKeyIdSize, kKeySize);
  return key;
}

void verifyMinisign(const MinisignPublicKey& key, std::string_view message,
                    std::string_view signatureFile) {
  initSodium();
  std::vector<std::string_view> lines = linesOf(signatureFile, 4, "the signature file");
  expectPrefix(lines[0], kUntrustedPrefix, "the signature file");
  // 74 decoded bytes: the two algorithm bytes, the 8-byte key id and the 64-byte signature.
  std::string signature = decoded(lines[1], 2 + kKeyIdSize + kSignatureSize, "the signature");
  expectPrefix(lines[2], kTrustedPrefix, "the signature's trusted comment");
  // Only the text after the prefix is covered by the global signature.
  std::string_view trustedComment = lines[2].substr(kTrustedPrefix.size());
  std::string globalSignature = decoded(lines[3], kSignatureSize, "the global signature");

  std::string_view algorithm = std::string_view(signature).substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") {
    throw MinisignError("the signature's algorithm is unknown");
  }
  const auto* keyId = bytesOf(signature) + 2;
  // The key id is compared before any cryptography, so a signature from another key gets its own
  // message naming both ids.
  if (std::memcmp(keyId, key.keyId.data(), kKeyIdSize) != 0) {
    throw MinisignError("the signature was made with another key (key id " + keyIdText(keyId) +
                        ", expected " + keyIdText(key.keyId.data()) + ")");
  }
  const auto* bytes = bytesOf(signature) + 2 + kKeyIdSize;

  // The prehashed form signs the file's BLAKE2b-512 hash, the legacy one the file.
  unsigned char hash[crypto_generichash_BYTES_MAX];
  std::string_view signedBytes = message;
  // With no key, crypto_generichash fills all 64 bytes, and that hash, not the file, is what the
  // signature covers.
  if (algorithm == "ED") {
    crypto_generichash(hash, sizeof hash, bytesOf(message), message.size(), nullptr, 0);
    signedBytes = std::string_view(reinterpret_cast<const char*>(hash), sizeof hash);
  }
  if (crypto_sign_verify_detached(bytes, bytesOf(signedBytes), signedBytes.size(),
                                  key.key.data()) != 0) {
    throw MinisignError("the signature does not match the file");
  }

  // The global signature covers the raw 64 signature bytes followed by the trusted comment text.
  // It is checked only after the file's signature has matched.
  std::string global(reinterpret_cast<const char*>(bytes), kSignatureSize);
  global.append(trustedComment);
  if (crypto_sign_verify_detached(bytesOf(globalSignature), bytesOf(global), global.size(),
                                  key.key.data()) != 0) {
    throw MinisignError("the signature's trusted comment has been changed");
  }
}

}  // namespace quillmark
