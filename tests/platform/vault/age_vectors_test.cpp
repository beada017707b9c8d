// The public age v1 test vectors. Pass phrase cases run through the whole
// reader; the others (made for an X25519 identity, which the program does not
// read) run through the header, MAC and payload layers with the file key the
// case gives, so the STREAM and header rules are checked all the same.
#include "platform/vault/age_error.hpp"
#include "platform/vault/age_file.hpp"
#include "platform/vault/age_header.hpp"
#include "platform/vault/age_stream.hpp"
#include "ui/text/coding.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

namespace fs = std::filesystem;

// QUILLMARK_SOURCE_DIR is a string literal that joins with the path at compile time, so the
// vectors are read from the source tree wherever the test runs.
const std::string kVectorFolder = QUILLMARK_SOURCE_DIR "/tests/testdata/age";

// One vector file: expect names the outcome, payloadHash is compared with sha256Hex of the
// plaintext, fileKeyHex is used when there are no passphrases, and file holds the bytes after the
// blank line, inflated if zlib-compressed.
struct Vector {
  std::string expect;
  std::string payloadHash;
  std::string fileKeyHex;
  std::vector<std::string> passphrases;
  std::string file;
};

// Inflates in 64 KiB steps and appends only the bytes each step wrote (buffer size minus
// avail_out). The loop stops at the first status other than Z_OK, and anything but Z_STREAM_END,
// such as a truncated or corrupt stream, throws after inflateEnd has released the stream.
std::string inflate(const std::string& compressed) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::runtime_error("inflateInit failed");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  int status = Z_OK;
  while (status == Z_OK) {
    char buffer[65536];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = ::inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("a compressed vector is damaged");
  return out;
}

// The header is "key: value" lines up to the first blank line, and the age file is everything
// after it. An unknown key throws, so a new field is never silently ignored; identity and comment
// lines are skipped.
Vector readVector(const std::string& name) {
  std::ifstream in(kVectorFolder + "/" + name, std::ios::binary);
  std::ostringstream whole;
  whole << in.rdbuf();
  std::string text = whole.str();
  std::size_t split = text.find("\n\n");
  if (split == std::string::npos) throw std::runtime_error(name + " has no blank line");
  Vector vector;
  bool compressed = false;
  std::istringstream head(text.substr(0, split));
  for (std::string line; std::getline(head, line);) {
    std::size_t colon = line.find(": ");
    std::string key = line.substr(0, colon);
    std::string value = line.substr(colon + 2);
    if (key == "expect") vector.expect = value;
    else if (key == "payload") vector.payloadHash = value;
    else if (key == "file key") vector.fileKeyHex = value;
    else if (key == "passphrase") vector.passphrases.push_back(value);
    else if (key == "compressed") compressed = value == "zlib";
    else if (key != "identity" && key != "comment") throw std::runtime_error(name + ": " + key);
  }
  // split + 2 skips both newlines of the blank line.
  vector.file = text.substr(split + 2);
  if (compressed) vector.file = inflate(vector.file);
  return vector;
}

// Two hex digits per byte; an odd trailing digit is dropped because the size is halved downwards.
SecretBytes fromHex(const std::string& hex) {
  SecretBytes bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes.data()[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  }
  return bytes;
}

// Maps each failure kind to the wording the vectors use in their expect lines; "?" is returned
// only for a value outside the enum.
std::string expectationOf(AgeFailure kind) {
  switch (kind) {
    case AgeFailure::header: return "header failure";
    case AgeFailure::noMatch: return "no match";
    case AgeFailure::mac: return "HMAC failure";
    case AgeFailure::payload: return "payload failure";
  }
  return "?";
}

// The plaintext, or the failure class, as the vectors name them.
struct Outcome {
  std::string expect;
  std::string plaintext;
};

// Tries each passphrase in order and returns the first success. If all fail, the kind of the first
// failure is reported; first is always set then, because this runs only when the list is
// non-empty.
Outcome withPassphrase(const Vector& vector) {
  std::optional<AgeError> first;
  for (const std::string& passphrase : vector.passphrases) {
    try {
      return {"success", decryptAgeFile(passphrase, vector.file)};
    } catch (const AgeError& e) {
      if (!first) first = e;
    }
  }
  return {expectationOf(first->kind()), ""};
}

// Skips stanza unwrapping and runs the header parse, the MAC check with the given key, and the
// payload from payloadStart, in that order, so the first layer that refuses decides the outcome.
Outcome withFileKey(const Vector& vector) {
  SecretBytes fileKey = fromHex(vector.fileKeyHex);
  try {
    AgeHeader header = parseAgeHeader(vector.file);
    verifyAgeHeaderMac(vector.file, header, fileKey);
    return {"success", openAgePayload(fileKey, std::string_view(vector.file).substr(header.payloadStart))};
  } catch (const AgeError& e) {
    return {expectationOf(e.kind()), ""};
  }
}

class AgeVector : public ::testing::TestWithParam<std::string> {};

TEST_P(AgeVector, ReadsAsTheCaseExpects) {
  Vector vector = readVector(GetParam());
  // Vectors without a passphrase carry a file key instead.
  Outcome outcome = vector.passphrases.empty() ? withFileKey(vector) : withPassphrase(vector);
  EXPECT_EQ(outcome.expect, vector.expect);
  if (vector.expect == "success") {
    // Only successes are hashed; a failure's plaintext is always empty.
    EXPECT_EQ(sha256Hex(outcome.plaintext), vector.payloadHash);
  }
}

// Sorted, so the parameter list and the test names come out the same on every run.
std::vector<std::string> vectorNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kVectorFolder)) {
    std::string name = entry.path().filename().string();
    if (name != "README.md") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each vector's file name becomes its test's name.
INSTANTIATE_TEST_SUITE_P(Published, AgeVector, ::testing::ValuesIn(vectorNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

}  // namespace
}  // namespace quillmark
