// Feeds arbitrary bytes to the layers that read a vault snapshot before and
// after its decryption: the age header and its MAC, the STREAM payload (under a
// fixed file key), the LZ4 block with its size, and the serialised state. Each
// must refuse bad input with its own error, never crash or read out of bounds.
// The scrypt stanza is left out: a real work factor costs seconds per input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "platform/vault/age_error.hpp"
#include "platform/vault/age_header.hpp"
#include "platform/vault/age_stream.hpp"
#include "platform/vault/state_compression.hpp"
#include "platform/vault/vault_state.hpp"

namespace {

template <typename Work>
void refusedCleanly(Work work) {
  try {
    work();
  } catch (const quillmark::AgeError&) {
  } catch (const std::runtime_error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const quillmark::SecretBytes fileKey(std::string_view("YELLOW SUBMARINE"));
  refusedCleanly([&] {
    quillmark::AgeHeader header = quillmark::parseAgeHeader(bytes);
    if (header.macedSize > header.payloadStart || header.payloadStart > size) std::abort();
    refusedCleanly([&] { quillmark::verifyAgeHeaderMac(bytes, header, fileKey); });
    quillmark::openAgePayload(fileKey, bytes.substr(header.payloadStart));
  });
  refusedCleanly([&] { quillmark::parseVaultState(bytes); });
  refusedCleanly([&] { quillmark::parseVaultState(quillmark::decompressVaultState(bytes)); });
  return 0;
}
