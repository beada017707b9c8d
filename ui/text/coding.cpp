/*
 * Hashes, Base64-codes and randomly fills byte strings. SHA-256 goes through libcrypto, in one
 * call or through Sha256, whose State owns one digest context set up with the method that
 * sha256Method fetches once. Base64 and random bytes go through libsodium. Library failures become
 * std::runtime_error, except in Base64 decoding, which answers none, and digests come out as raw
 * bytes or as the lower-case hex made by hexOf.
 */
#include "ui/text/coding.hpp"

#include <openssl/evp.h>
#include <sodium.h>

#include <stdexcept>

namespace quillmark {

// SHA-256 comes from libcrypto, which uses the processor's SHA instructions where
// there are any: several times the speed of a portable implementation, and the
// program hashes every saved-data file it looks at, 20 MiB and more.
namespace {

constexpr std::size_t kDigestBytes = 32;

// Fetched once: an implicit fetch on every digest costs more than hashing a short text.
const EVP_MD* sha256Method() {
  // A function-local static is initialised once, even when several threads call at the same time.
  // If the fetch gives null it is not tried again, and every call throws below.
  static EVP_MD* const method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (method == nullptr) throw std::runtime_error("SHA-256 is unavailable");
  return method;
}

std::string hexOf(const unsigned char* digest) {
  // Room for 64 hex digits plus the terminating zero that sodium_bin2hex writes; the returned
  // string leaves the zero out.
  char hex[kDigestBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, kDigestBytes);
  return std::string(hex, kDigestBytes * 2);
}

}  // namespace

struct Sha256::State {
  State() : context(EVP_MD_CTX_new()) {
    // The context is freed here because a constructor that throws never reaches the destructor.
    if (context == nullptr || EVP_DigestInit_ex(context, sha256Method(), nullptr) != 1) {
      EVP_MD_CTX_free(context);
      throw std::runtime_error("SHA-256 is unavailable");
    }
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() { EVP_MD_CTX_free(context); }

  EVP_MD_CTX* context;
};

std::string sha256Digest(std::string_view bytes) {
  unsigned char digest[kDigestBytes];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, sha256Method(), nullptr) != 1 ||
      length != kDigestBytes) {
    throw std::runtime_error("SHA-256 failed");
  }
  // The 32 digest bytes are returned as they are, not as text, so the string may hold zero bytes.
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string sha256Hex(std::string_view bytes) {
  std::string digest = sha256Digest(bytes);
  return hexOf(reinterpret_cast<const unsigned char*>(digest.data()));
}

std::string shortHash(std::string_view bytes) { return sha256Hex(bytes).substr(0, 16); }

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  if (EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
}

std::string Sha256::finishHex() {
  unsigned char digest[kDigestBytes];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context, digest, &length) != 1 || length != kDigestBytes) {
    throw std::runtime_error("SHA-256 failed");
  }
  return hexOf(digest);
}

namespace {
std::string encode(std::string_view bytes, int variant) {
  // The length libsodium gives counts the terminating zero: 3 bytes with padding give 4 characters
  // plus 1.
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::optional<std::string> decode(std::string_view text, int variant) {
  // An upper bound on the decoded size: 8 characters give room for 9 bytes. The library reports
  // the real length, which is applied below.
  std::string out(text.size() * 3 / 4 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // The end check refuses any text the decoder did not read to its last character, such as
  // trailing characters outside the alphabet.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, variant) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}
}  // namespace

std::string base64UrlEncode(std::string_view bytes) {
  return encode(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}
std::string base64Encode(std::string_view bytes) {
  return encode(bytes, sodium_base64_VARIANT_ORIGINAL);
}
std::optional<std::string> base64Decode(std::string_view text) {
  return decode(text, sodium_base64_VARIANT_ORIGINAL);
}
std::string base64RawEncode(std::string_view bytes) {
  return encode(bytes, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
}
std::optional<std::string> base64RawDecode(std::string_view text) {
  return decode(text, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
}

std::string randomBytes(std::size_t count) {
  // sodium_init may be called any number of times, and only a negative result means the library
  // cannot be used. A count of zero gives an empty string.
  if (sodium_init() < 0) throw std::runtime_error("the random number source is unavailable");
  std::string out(count, '\0');
  randombytes_buf(out.data(), out.size());
  return out;
}

}  // namespace quillmark
