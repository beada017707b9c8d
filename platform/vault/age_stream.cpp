/*
 * Seals and opens the payload of an age v1 file. Both sides derive the payload key from the file
 * key and the 16-byte nonce that leads the payload. They then walk the plaintext in 64 KiB chunks,
 * each sealed under its own 12-byte nonce from chunkNonce, built from the chunk's index and
 * whether it is the last. Opening splits the input by sealed size alone, so the chunk that reaches
 * the end of the input is the one that must open as final.
 */
#include "platform/vault/age_stream.hpp"

#include "platform/vault/age_error.hpp"
#include "platform/vault/hkdf.hpp"
#include "ui/text/coding.hpp"

#include <sodium.h>

#include <array>
#include <cstdint>

namespace quillmark {

namespace {

constexpr std::size_t kNonceSize = 16;
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::size_t kTagSize = crypto_aead_chacha20poly1305_ietf_ABYTES;

using ChunkNonce = std::array<unsigned char, crypto_aead_chacha20poly1305_ietf_NPUBBYTES>;

// An 11-byte big-endian chunk counter, then 1 for the final chunk, else 0.
ChunkNonce chunkNonce(std::uint64_t counter, bool final) {
  ChunkNonce nonce{};
  for (int i = 10; i >= 0 && counter != 0; --i, counter >>= 8) {
    nonce[static_cast<std::size_t>(i)] = static_cast<unsigned char>(counter & 0xff);
  }
  nonce[11] = final ? 1 : 0;
  return nonce;
}

SecretBytes payloadKey(const SecretBytes& fileKey, std::string_view nonce) {
  return hkdfSha256(fileKey.view(), nonce, "payload");
}

[[noreturn]] void damaged(const std::string& why) {
  throw AgeError(AgeFailure::payload, "the age payload is damaged: " + why);
}

}  // namespace

std::string sealAgePayload(const SecretBytes& fileKey, std::string_view plaintext) {
  std::string nonce = randomBytes(kNonceSize);
  SecretBytes key = payloadKey(fileKey, nonce);
  // An empty plaintext still gets one empty final chunk; 65536 bytes make one chunk, and 65537
  // make two, the second holding one byte.
  std::size_t chunks = plaintext.empty() ? 1 : (plaintext.size() + kChunkSize - 1) / kChunkSize;
  std::string out = nonce;
  out.reserve(kNonceSize + plaintext.size() + chunks * kTagSize);
  for (std::size_t i = 0; i < chunks; ++i) {
    std::string_view chunk = plaintext.substr(i * kChunkSize, kChunkSize);
    ChunkNonce chunkIv = chunkNonce(i, i + 1 == chunks);
    std::size_t at = out.size();
    out.resize(at + chunk.size() + kTagSize);
    crypto_aead_chacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char*>(out.data() + at), nullptr,
        reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size(), nullptr, 0, nullptr,
        chunkIv.data(), key.data());
  }
  return out;
}

std::string openAgePayload(const SecretBytes& fileKey, std::string_view payload) {
  if (payload.size() < kNonceSize) {
    badAgeHeader("the payload nonce is missing");
  }
  SecretBytes key = payloadKey(fileKey, payload.substr(0, kNonceSize));
  std::string_view sealed = payload.substr(kNonceSize);
  if (sealed.empty()) damaged("it holds no chunk");
  std::string plaintext;
  for (std::uint64_t counter = 0; !sealed.empty(); ++counter) {
    // A sealed chunk is at most 64 KiB plus its 16-byte tag; whatever remains at or below that is
    // taken whole and counts as final.
    std::size_t size = std::min(sealed.size(), kChunkSize + kTagSize);
    bool final = size == sealed.size();
    if (size < kTagSize) damaged("a chunk is too short");
    // Only the very first chunk may be empty: an empty final chunk after
    // others would let a payload be extended.
    if (final && size == kTagSize && counter != 0) damaged("it ends with an empty chunk");
    ChunkNonce chunkIv = chunkNonce(counter, final);
    std::size_t at = plaintext.size();
    plaintext.resize(at + size - kTagSize);
    if (crypto_aead_chacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plaintext.data() + at), nullptr, nullptr,
            reinterpret_cast<const unsigned char*>(sealed.data()), size, nullptr, 0,
            chunkIv.data(), key.data()) != 0) {
      // The plaintext already opened from earlier chunks is wiped before throwing, so no partial
      // plaintext stays in memory.
      wipe(plaintext);
      damaged(final ? "its last chunk does not open as the final one" : "a chunk does not open");
    }
    sealed.remove_prefix(size);
  }
  return plaintext;
}

}  // namespace quillmark
