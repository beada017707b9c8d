// Whole age v1 files protected by one pass phrase (the scrypt recipient only).
// Writing draws a fresh file key, salt and nonce every time, so two files of the
// same plaintext differ. Reading accepts exactly one scrypt stanza and refuses
// everything else with an AgeError. Both are slow at real work factors: call
// them off the loop thread.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

std::string encryptAgeFile(std::string_view passphrase, std::string_view plaintext, int workFactor);

// Throws AgeError (see age_error.hpp for its kinds).
std::string decryptAgeFile(std::string_view passphrase, std::string_view file);

}  // namespace quillmark
