// The header of an age v1 file (age-encryption.org/v1): the version line, the
// recipient stanzas and the MAC line. parseAgeHeader is strict: only the one
// canonical text of a header is accepted (LF line ends, single spaces, body
// lines of 64 columns closed by a shorter one, canonical unpadded Base64), so
// a header that was changed in any way fails either here or at its MAC.
#pragma once

#include "platform/vault/secret_bytes.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The file key every stanza seals and the header MAC and payload key come from.
constexpr std::size_t kAgeFileKeySize = 16;

struct AgeStanza {
  std::string type;               // the first argument, such as "scrypt"
  std::vector<std::string> args;  // the arguments after the type
  std::string body;               // the decoded body bytes
};

struct AgeHeader {
  std::vector<AgeStanza> stanzas;
  std::string mac;           // the decoded 32-byte MAC
  std::size_t macedSize;     // the header bytes the MAC covers: up to and including "---"
  std::size_t payloadStart;  // where the payload (its nonce first) begins
};

// Throws AgeError(header) when `file` does not start with a well-formed header.
AgeHeader parseAgeHeader(std::string_view file);

// The header text for `stanzas`, with its MAC under `fileKey`.
std::string writeAgeHeader(const std::vector<AgeStanza>& stanzas, const SecretBytes& fileKey);

// Throws AgeError(mac) when the MAC of the header at the start of `file` does
// not match `fileKey`.
void verifyAgeHeaderMac(std::string_view file, const AgeHeader& header, const SecretBytes& fileKey);

}  // namespace quillmark
