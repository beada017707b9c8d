/*
 * Encrypts and decrypts age files protected by one pass phrase. Encryption draws a fresh file key,
 * wraps it in a single scrypt stanza and appends the sealed payload to the header. Decryption
 * accepts only a header whose sole stanza is scrypt, then checks the header MAC before it opens
 * the payload.
 */
#include "platform/vault/age_file.hpp"

#include "platform/vault/age_error.hpp"
#include "platform/vault/age_header.hpp"
#include "platform/vault/age_scrypt.hpp"
#include "platform/vault/age_stream.hpp"
#include "ui/text/coding.hpp"

namespace quillmark {

std::string encryptAgeFile(std::string_view passphrase, std::string_view plaintext,
                           int workFactor) {
  std::string drawn = randomBytes(kAgeFileKeySize);
  SecretBytes fileKey(drawn);
  // The drawn bytes are wiped once fileKey has been made from them.
  wipe(drawn);
  std::vector<AgeStanza> stanzas;
  stanzas.push_back(makeScryptStanza(passphrase, fileKey, workFactor));
  return writeAgeHeader(stanzas, fileKey) + sealAgePayload(fileKey, plaintext);
}

std::string decryptAgeFile(std::string_view passphrase, std::string_view file) {
  AgeHeader header = parseAgeHeader(file);
  bool anyScrypt = false;
  for (const AgeStanza& stanza : header.stanzas) anyScrypt = anyScrypt || stanza.type == "scrypt";
  // A pass phrase protects a file only when nothing else can open it too.
  if (anyScrypt && header.stanzas.size() != 1) {
    badAgeHeader("a scrypt stanza must be the only recipient");
  }
  if (!anyScrypt) {
    throw AgeError(AgeFailure::noMatch, "the age file is not protected by a pass phrase");
  }
  SecretBytes fileKey = openScryptStanza(header.stanzas.front(), passphrase);
  // The MAC check needs the file key, so it runs after the stanza opens, and a wrong pass phrase
  // fails before it.
  verifyAgeHeaderMac(file, header, fileKey);
  return openAgePayload(fileKey, file.substr(header.payloadStart));
}

}  // namespace quillmark
