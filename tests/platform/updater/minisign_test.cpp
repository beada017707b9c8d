/*
 * Verifies minisign signatures made by the real minisign tool with the test key pair kept in the
 * QUILLMARK_UPDATE_KEYS folder. The fixture writes a package into a temporary folder, signs it
 * with `minisign -S` in either form, and returns the .minisig text. Tests split that text into its
 * four lines, change one, join the lines again and compare the exact MinisignError message that
 * verifyMinisign throws. Parsing of the public key is checked the same way, on the two lines of a
 * public-key file.
 */
#include "platform/updater/minisign.hpp"

#include "platform/linux/atomic_file.hpp"
#include "platform/process_runner.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/text/coding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::readAll;
using namespace std::string_literals;

// Path of the folder holding test.key and test.pub, as the QUILLMARK_UPDATE_KEYS macro gives it.
const std::string kKeys = QUILLMARK_UPDATE_KEYS;

// Files signed by the real minisign tool, in a folder of their own.
class MinisignTest : public ::testing::Test {
 protected:
  // The signature file `minisign -S` writes for `bytes`; `legacy` signs the
  // file itself instead of its hash.
  std::string sign(const std::string& bytes, bool legacy = false,
                   const std::string& secretKey = kKeys + "/test.key") {
    // Every call rewrites the same package file, so the signature text is read back at once and
    // returned as a string; results of earlier calls stay usable.
    const std::string file = temp.path() + "/package";
    writeFileAtomically(file, bytes);
    // `-t` sets the trusted comment, which becomes the signature file's third line and is covered
    // by the global signature on the fourth line.
    std::vector<std::string> command{"minisign", "-S", "-s", secretKey, "-m", file,
                                     "-t", "file:quillmark.pkg"};
    if (legacy) command.push_back("-l");
    // runProcess takes the program apart from its arguments. A non-zero exit only marks the test
    // failed, and the .minisig file is still read.
    EXPECT_EQ(runProcess(command.front(), {command.begin() + 1, command.end()}).code, 0);
    // minisign writes the signature beside the signed file, with ".minisig" added to its name.
    return readAll(file + ".minisig");
  }

  // A fresh key pair without a password; the public-key file's text.
  std::string makeOtherKey() {
    // `-W` makes the secret key without a password, so no prompt waits for input. The new secret
    // key lands at other.key, which sign() can then be pointed at.
    EXPECT_EQ(runProcess("minisign", {"-G", "-W", "-p", temp.path() + "/other.pub", "-s",
                                      temp.path() + "/other.key"})
                  .code,
              0);
    return readAll(temp.path() + "/other.pub");
  }

  testing::TempDir temp;
  // Parsed once per test from the fixed public key that signs everything sign() produces by
  // default.
  MinisignPublicKey key = parseMinisignPublicKey(readAll(kKeys + "/test.pub"));
  // The `s` suffix builds a std::string that keeps the embedded null byte and the bytes after it;
  // a plain literal would end at the null.
  const std::string package = "\x7f" "ELF new program\0\xff"s;
};

// Splits text at '\n' and drops the line ends. A final '\n' adds no empty last line: "a\nb\n"
// gives {"a", "b"}.
std::vector<std::string> linesOf(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find('\n', start);
    lines.push_back(file.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Ends every line with '\n', so joined(linesOf(x)) gives back x for any text that ends in a line
// end. An empty list gives "".
std::string joined(const std::vector<std::string>& lines) {
  std::string file;
  for (const auto& line : lines) file += line + "\n";
  return file;
}

// The message of the MinisignError `work` threw; "accepted" when it threw none.
template <typename Work>
std::string refusalOf(Work work) {
  // Only MinisignError is caught. Any other exception escapes and fails the test, rather than
  // being read as a refusal.
  try {
    work();
  } catch (const MinisignError& e) {
    return e.what();
  }
  return "accepted";
}

// The refusal for a signature that fails the Ed25519 check itself. Tampered files, forged key ids
// and a swapped algorithm all end here.
constexpr const char* kNoMatch = "the signature does not match the file";

// The key id as the tool shows it, from the comment it writes in a public-key file.
std::string keyIdShownIn(const std::string& publicKeyFile) {
  // The first line is the untrusted comment, and its last space-separated word is the key id: for
  // "untrusted comment: minisign public key ABCD" this returns "ABCD".
  const std::string comment = publicKeyFile.substr(0, publicKeyFile.find('\n'));
  return comment.substr(comment.rfind(' ') + 1);
}

TEST_F(MinisignTest, AcceptsWhatTheToolSignsInBothForms) {
  // The empty file is signed and verified too, so a zero-length package is not a special case.
  EXPECT_NO_THROW(verifyMinisign(key, package, sign(package)));
  EXPECT_NO_THROW(verifyMinisign(key, package, sign(package, /*legacy=*/true)));
  EXPECT_NO_THROW(verifyMinisign(key, "", sign("")));
}

TEST_F(MinisignTest, RefusesATamperedFileInBothForms) {
  for (bool legacy : {false, true}) {
    std::string signature = sign(package, legacy);
    std::string tampered = package;
    // Flipping the lowest bit of the last byte, and on the next line appending one byte, each
    // change the file while the signature stays as it was. `<< legacy` labels which form failed.
    tampered.back() ^= 1;
    EXPECT_EQ(refusalOf([&] { verifyMinisign(key, tampered, signature); }), kNoMatch) << legacy;
    EXPECT_EQ(refusalOf([&] { verifyMinisign(key, package + "x", signature); }), kNoMatch) << legacy;
  }
}

TEST_F(MinisignTest, RefusesAChangedTrustedComment) {
  std::vector<std::string> lines = linesOf(sign(package));
  ASSERT_EQ(lines.size(), 4u);
  // Index 2 is the trusted comment. Its text is covered by the global signature, so the refusal
  // names the comment rather than the file.
  lines[2] += " (now for every version)";
  EXPECT_EQ(refusalOf([&] { verifyMinisign(key, package, joined(lines)); }),
            "the signature's trusted comment has been changed");
}

TEST_F(MinisignTest, RefusesASignatureByAnotherKey) {
  std::string otherPublic = makeOtherKey();
  // makeOtherKey must run first, because other.key exists only after it.
  std::string byOther = sign(package, false, temp.path() + "/other.key");
  const MinisignPublicKey other = parseMinisignPublicKey(otherPublic);
  const std::string ourId = keyIdShownIn(readAll(kKeys + "/test.pub"));
  const std::string theirId = keyIdShownIn(otherPublic);
  // The message gives the signer's id first and the trusted key's id second, so the two
  // expectations swap the ids.
  EXPECT_EQ(refusalOf([&] { verifyMinisign(key, package, byOther); }),
            "the signature was made with another key (key id " + theirId + ", expected " + ourId + ")");
  // And the other key trusts none of ours.
  EXPECT_EQ(refusalOf([&] { verifyMinisign(other, package, sign(package)); }),
            "the signature was made with another key (key id " + ourId + ", expected " + theirId + ")");
}

TEST_F(MinisignTest, RefusesAnotherKeysSignatureUnderOurKeyId) {
  // Only the id says who signed: a signature that claims our id but was made
  // with another key fails on the signature itself.
  makeOtherKey();
  std::vector<std::string> ours = linesOf(sign(package));
  std::vector<std::string> theirs = linesOf(sign(package, false, temp.path() + "/other.key"));
  // The decoded signature starts with 2 bytes of algorithm and then 8 bytes of key id. The replace
  // puts our id into their signature, so the key-id check passes and only the Ed25519 check can
  // refuse it.
  std::string forged = *base64Decode(theirs[1]);
  forged.replace(2, 8, base64Decode(ours[1])->substr(2, 8));
  EXPECT_EQ(refusalOf([&] {
              // Our untrusted comment, the forged signature, and their trusted comment and global
              // signature, so every line other than the id is genuinely theirs.
              verifyMinisign(key, package, joined({ours[0], base64Encode(forged), theirs[2], theirs[3]}));
            }),
            kNoMatch);
}

TEST_F(MinisignTest, RefusesMalformedSignatureFiles) {
  const std::vector<std::string> good = linesOf(sign(package));
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* refusal;
  };
  // A copy of the good signature file with the line at `index` replaced.
  auto with = [&good](std::size_t index, std::string line) {
    std::vector<std::string> lines = good;
    lines[index] = std::move(line);
    return lines;
  };
  // The algorithm stays a known one, so the refusal comes from the signature check (kNoMatch), not
  // from the unknown-algorithm check that the "RXE" case triggers.
  const std::string algorithmChanged = "RW" + good[1].substr(2);  // "Ed" <-> "ED" flips
  // The "cut short" cases keep only part of a line: 96 characters are fewer than a whole
  // signature, and 44 are half of the 88 characters that 64 Base64-encoded signature bytes take.
  // The prefix case drops the first nine characters of "trusted comment: ".
  const Case cases[] = {
      {"no lines", {}, "the signature file does not have 4 lines"},
      {"three lines", {good[0], good[1], good[2]}, "the signature file does not have 4 lines"},
      {"a fifth line", {good[0], good[1], good[2], good[3], "more"},
       "the signature file does not have 4 lines"},
      {"no untrusted comment", with(0, "comment: signature"),
       "the signature file does not start with \"untrusted comment: \""},
      {"signature not Base64", with(1, "not base64!"), "the signature is malformed"},
      {"signature cut short", with(1, good[1].substr(0, 96)), "the signature is malformed"},
      {"unknown algorithm", with(1, "RXE" + good[1].substr(3)), "the signature's algorithm is unknown"},
      {"algorithm changed", with(1, algorithmChanged), kNoMatch},
      {"no trusted comment prefix", with(2, good[2].substr(9)),
       "the signature's trusted comment does not start with \"trusted comment: \""},
      {"global signature not Base64", with(3, "%%%"), "the global signature is malformed"},
      {"global signature cut short", with(3, good[3].substr(0, 44)), "the global signature is malformed"},
  };
  for (const Case& c : cases) {
    // joined() ends each case's lines with '\n', so "no lines" sends the empty text.
    EXPECT_EQ(refusalOf([&] { verifyMinisign(key, package, joined(c.lines)); }), c.refusal) << c.what;
  }
  // Line ends as Windows writes them, and no last line end, are still the same file.
  std::string crlf;
  // Each line ends in "\r\n". The second check drops the last two characters, leaving the file
  // with no final line end.
  for (const auto& line : good) crlf += line + "\r\n";
  EXPECT_NO_THROW(verifyMinisign(key, package, crlf));
  EXPECT_NO_THROW(verifyMinisign(key, package, crlf.substr(0, crlf.size() - 2)));
}

TEST_F(MinisignTest, RefusesMalformedPublicKeyFiles) {
  // A public-key file is an untrusted comment line followed by one Base64 line.
  const std::vector<std::string> good = linesOf(readAll(kKeys + "/test.pub"));
  ASSERT_EQ(good.size(), 2u);
  struct Case {
    std::vector<std::string> lines;
    const char* refusal;
  };
  // The cases cover a lost first line, an extra line, a missing comment prefix, a key line cut to
  // 52 characters, a changed algorithm, and one character too many. The algorithm case decodes to
  // a well-sized key, so it is refused for its type, not its shape.
  const Case cases[] = {
      {{good[1]}, "the public-key file does not have 2 lines"},
      {{good[0], good[1], "extra"}, "the public-key file does not have 2 lines"},
      {{"minisign public key", good[1]}, "the public-key file does not start with \"untrusted comment: \""},
      {{good[0], good[1].substr(0, 52)}, "the public key is malformed"},
      {{good[0], "RX" + good[1].substr(2)}, "the public key is not an Ed25519 key"},
      {{good[0], good[1] + "A"}, "the public key is malformed"},
  };
  for (const Case& c : cases) {
    // On failure, the joined text that was parsed is printed beside the message.
    EXPECT_EQ(refusalOf([&] { parseMinisignPublicKey(joined(c.lines)); }), c.refusal) << joined(c.lines);
  }
}

}  // namespace
}  // namespace quillmark
