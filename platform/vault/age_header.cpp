/*
 * Parses and writes the text header of an age v1 file and checks its MAC. parseAgeHeader walks the
 * text with a Lines cursor. It reads the version line, then each "-> " stanza line, split into
 * type and arguments, with its Base64 body read by readBody, until it reaches the "--- " MAC line.
 * It records how many bytes the MAC covers and where the payload starts. writeAgeHeader builds the
 * same canonical text and MACs it. verifyAgeHeaderMac recomputes that MAC over the parsed span, so
 * it can run only after parsing and after a stanza has yielded the file key.
 */
#include "platform/vault/age_header.hpp"

#include "platform/vault/age_error.hpp"
#include "platform/vault/hkdf.hpp"
#include "ui/text/coding.hpp"

#include <sodium.h>

#include <optional>

namespace quillmark {

namespace {

constexpr std::string_view kVersionLine = "age-encryption.org/v1";
constexpr std::size_t kBodyColumns = 64;
constexpr std::size_t kMacTextSize = 43;  // 32 bytes in unpadded Base64
// Far more than any file carries (a pass-phrase stanza has one stanza of two
// arguments), so that a hostile header cannot make the reader hold millions.
constexpr std::size_t kMostStanzas = 64;
constexpr std::size_t kMostArguments = 16;

// Reads the header line by line; every line must end in LF.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  // Returns the text up to the next LF, without the LF, and moves past it; if no LF is left it
  // throws rather than returning a partial line.
  std::string_view next() {
    std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) badAgeHeader("the header ends early");
    std::string_view line = text_.substr(at_, end - at_);
    at_ = end + 1;
    return line;
  }
  std::size_t at() const { return at_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// An argument is one or more printable ASCII bytes, 0x21 to 0x7e, so spaces, control bytes and
// bytes above 0x7e are refused.
bool isArgument(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < 0x21 || c > 0x7e) return false;
  }
  return true;
}

// Splitting on single spaces turns a double, leading or trailing space into an empty piece, which
// isArgument refuses: "scrypt abc 18" gives three arguments, "scrypt  18" fails.
std::vector<std::string> splitArguments(std::string_view text) {
  std::vector<std::string> args;
  for (;;) {
    std::size_t space = text.find(' ');
    std::string_view arg = text.substr(0, space);
    if (!isArgument(arg)) badAgeHeader("a stanza has an empty or invalid argument");
    // The count is checked before each append, so at most kMostArguments pieces are kept, the type
    // included.
    if (args.size() == kMostArguments) badAgeHeader("a stanza has too many arguments");
    args.emplace_back(arg);
    if (space == std::string_view::npos) return args;
    text.remove_prefix(space + 1);
  }
}

// Full lines of 64 columns, closed by one shorter line (maybe empty).
std::string readBody(Lines& lines) {
  std::string text;
  for (;;) {
    std::string_view line = lines.next();
    if (line.size() > kBodyColumns) badAgeHeader("a stanza body line is too long");
    text += line;
    // A line shorter than 64 columns ends the body: a 43-character body (32 bytes) is one line,
    // while a 64-character one needs a second, empty line to close it.
    if (line.size() < kBodyColumns) break;
  }
  std::optional<std::string> body = base64RawDecode(text);
  if (!body) badAgeHeader("a stanza body is not canonical Base64");
  return *body;
}

// The MAC key is HKDF-SHA-256 of the file key with an empty salt and the info "header", so each
// file key gives its own MAC key.
SecretBytes macKey(const SecretBytes& fileKey) {
  return hkdfSha256(fileKey.view(), {}, "header");
}

std::string macOf(std::string_view maced, const SecretBytes& fileKey) {
  std::string mac(crypto_auth_hmacsha256_BYTES, '\0');
  hmacSha256(macKey(fileKey).view(), maced, reinterpret_cast<unsigned char*>(mac.data()));
  return mac;
}

}  // namespace

AgeHeader parseAgeHeader(std::string_view file) {
  Lines lines(file);
  if (lines.next() != kVersionLine) badAgeHeader("the version line is not age-encryption.org/v1");
  AgeHeader header;
  for (;;) {
    std::size_t lineStart = lines.at();
    std::string_view line = lines.next();
    // Every line that does not start with "-> " must be the MAC line, so the loop ends only there
    // or by throwing.
    if (line.substr(0, 3) == "-> ") {
      if (header.stanzas.size() == kMostStanzas) badAgeHeader("the header has too many recipients");
      std::vector<std::string> args = splitArguments(line.substr(3));
      AgeStanza stanza;
      stanza.type = std::move(args.front());
      stanza.args.assign(std::make_move_iterator(args.begin() + 1),
                         std::make_move_iterator(args.end()));
      stanza.body = readBody(lines);
      header.stanzas.push_back(std::move(stanza));
      continue;
    }
    if (line.substr(0, 4) != "--- " || line.size() != 4 + kMacTextSize) {
      badAgeHeader("a header line is neither a stanza nor the MAC");
    }
    std::optional<std::string> mac = base64RawDecode(line.substr(4));
    if (!mac) badAgeHeader("the header MAC is not canonical Base64");
    header.mac = std::move(*mac);
    // lineStart is where the MAC line begins, so adding 3 takes in "---" but not the space or MAC
    // after it, the very span writeAgeHeader MACs.
    header.macedSize = lineStart + 3;
    header.payloadStart = lines.at();
    break;
  }
  // A header that goes straight from the version line to its MAC line is refused.
  if (header.stanzas.empty()) badAgeHeader("the header has no recipient");
  return header;
}

std::string writeAgeHeader(const std::vector<AgeStanza>& stanzas, const SecretBytes& fileKey) {
  std::string text(kVersionLine);
  text += '\n';
  for (const AgeStanza& stanza : stanzas) {
    text += "-> " + stanza.type;
    for (const std::string& arg : stanza.args) text += " " + arg;
    text += '\n';
    std::string body = base64RawEncode(stanza.body);
    // The last line is always shorter than 64 columns, so a body of a whole
    // number of lines ends with an empty one.
    for (std::size_t at = 0;; at += kBodyColumns) {
      std::string_view line = std::string_view(body).substr(at, kBodyColumns);
      text.append(line);
      text += '\n';
      if (line.size() < kBodyColumns) break;
    }
  }
  text += "---";
  // The MAC covers everything written so far, ending with "---", which matches macedSize in
  // parseAgeHeader.
  std::string mac = macOf(text, fileKey);
  text += " " + base64RawEncode(mac) + "\n";
  return text;
}

void verifyAgeHeaderMac(std::string_view file, const AgeHeader& header,
                        const SecretBytes& fileKey) {
  std::string expected = macOf(file.substr(0, header.macedSize), fileKey);
  // The sizes are compared first because sodium_memcmp compares a given length of both buffers; it
  // then compares in constant time.
  if (header.mac.size() != expected.size() ||
      sodium_memcmp(header.mac.data(), expected.data(), expected.size()) != 0) {
    throw AgeError(AgeFailure::mac, "the age header was changed: its MAC does not match");
  }
}

}  // namespace quillmark
