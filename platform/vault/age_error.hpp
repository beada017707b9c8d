// AgeError: why an age file could not be read. The kinds follow the format's
// own failure classes, so a caller (and a test) can tell a damaged header from
// a wrong pass phrase, a forged header and a damaged payload.
#pragma once

#include <stdexcept>
#include <string>

namespace quillmark {

enum class AgeFailure {
  header,   // not a well-formed age v1 header of a kind this reader accepts
  noMatch,  // no stanza opens with the pass phrase given
  mac,      // the header's MAC does not match: it was changed
  payload,  // the encrypted payload is damaged, cut short or extended
};

class AgeError : public std::runtime_error {
 public:
  AgeError(AgeFailure kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  AgeFailure kind() const { return kind_; }

 private:
  AgeFailure kind_;
};

// Throws AgeError(header), saying why the file is not a valid age file.
[[noreturn]] inline void badAgeHeader(const std::string& why) {
  throw AgeError(AgeFailure::header, "not a valid age file: " + why);
}

}  // namespace quillmark
