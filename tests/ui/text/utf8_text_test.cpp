#include "ui/text/utf8_text.hpp"

#include "tests/support/node_runner.hpp"
#include "ui/text/coding.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

namespace quillmark {
namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

TEST(Utf8Text, DropsALeadingByteOrderMarkAndReplacesMalformedSequences) {
  struct Case {
    std::string bytes;
    std::string text;
    bool wellFormed = true;
  };
  const std::string r = kFffd;
  const Case cases[] = {
      {"plain", "plain"},
      {"\xEF\xBB\xBFQuillmark", "Quillmark"},
      {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},                   // only at the start
      {"\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"},         // only one
      {"Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x8E\xAE", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x8E\xAE"},
      {"x\xE2\x82", "x" + r, false},                       // cut short: one for the whole beginning
      {"\xE2\x82x", r + "x", false},                       // the breaking byte starts anew
      {"\xC0\x80", r + r, false},                          // overlong
      {"\xED\xA0\x80", r + r + r, false},                  // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r, false},          // past U+10FFFF
      {"\x80\xBF", r + r, false},                          // stray continuation bytes
      {"\xFF", r, false},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeUtf8Text(c.bytes), c.text) << base64Encode(c.bytes);
    EXPECT_EQ(isWellFormedUtf8(c.bytes), c.wellFormed) << base64Encode(c.bytes);
  }
  // A piece of text that is no file's start keeps its byte-order mark.
  EXPECT_EQ(wellFormedUtf8("\xEF\xBB\xBF" "a\xFF"), "\xEF\xBB\xBF" "a" + r);
}

// Random byte strings, rich in the bytes that start and continue sequences,
// decode as a browser's TextDecoder decodes them.
TEST(Utf8Text, MatchesTheBrowserDecoder) {
  std::mt19937 random(7);
  const unsigned char interesting[] = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                       0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::vector<std::string> samples;
  for (int i = 0; i < 3000; ++i) {
    std::string bytes;
    int length = static_cast<int>(random() % 12);
    for (int j = 0; j < length; ++j) {
      bytes += static_cast<char>(interesting[random() % sizeof interesting]);
    }
    samples.push_back(bytes);
  }
  std::ostringstream input;
  for (const auto& bytes : samples) input << base64Encode(bytes) << '\n';
  const char* script = R"js(
    const lines = require('fs').readFileSync(0, 'utf8').split('\n').slice(0, -1);
    const decoder = new TextDecoder('utf-8');
    const out = lines.map(b => Buffer.from(decoder.decode(Buffer.from(b, 'base64')), 'utf8').toString('base64'));
    process.stdout.write(out.join('\n') + '\n');
  )js";
  std::istringstream expected(testing::runNode(script, input.str()));
  std::string line;
  for (const auto& bytes : samples) {
    ASSERT_TRUE(std::getline(expected, line));
    EXPECT_EQ(base64Encode(decodeUtf8Text(bytes)), line) << base64Encode(bytes);
  }
}

// Bytes that arrive in pieces decode to the text of the whole, wherever the
// pieces are cut: within a sequence, within a byte-order mark, before the byte
// that breaks a sequence.
TEST(Utf8Text, ThePieceDecoderGivesTheSameTextHoweverTheBytesAreCut) {
  std::mt19937 random(11);
  const unsigned char interesting[] = {0x41, 0x0A, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBB,
                                       0xBF, 0xC2, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0,
                                       0xF4, 0xF5, 0xFF};
  std::vector<std::string> samples = {"\xEF\xBB\xBFQuillmark", "\xEF\xBB\xBF\xEF\xBB\xBF",
                                      "Gr\xC3\xBC\xC3\x9F \xF0\x9F\x8E\xAE", "x\xF0\x9F\x8E"};
  for (int i = 0; i < 2000; ++i) {
    std::string bytes;
    int length = static_cast<int>(random() % 10);
    for (int j = 0; j < length; ++j) {
      bytes += static_cast<char>(interesting[random() % sizeof interesting]);
    }
    samples.push_back(bytes);
  }
  for (const std::string& bytes : samples) {
    const std::string whole = decodeUtf8Text(bytes);
    for (std::size_t first = 0; first <= bytes.size(); ++first) {
      for (std::size_t second = first; second <= bytes.size(); ++second) {
        Utf8Decoder decoder;
        std::string text = decoder.decode(std::string_view(bytes).substr(0, first));
        text += decoder.decode(std::string_view(bytes).substr(first, second - first));
        text += decoder.decode(std::string_view(bytes).substr(second));
        text += decoder.finish();
        ASSERT_EQ(text, whole) << base64Encode(bytes) << " cut at " << first << ", " << second;
      }
    }
  }
}

}  // namespace
}  // namespace quillmark
