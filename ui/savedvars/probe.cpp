#include "ui/savedvars/probe.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "ui/savedvars/probe_facts.hpp"
#include "ui/savedvars/probe_number.hpp"
#include "ui/text/number_text.hpp"

namespace quillmark {

BadNumberError::BadNumberError(std::size_t position)
    : std::runtime_error("Bad number at " + std::to_string(position)), position_(position) {}

namespace {

constexpr std::size_t kNameWindow = 256;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameStart(char c) { return isLetter(c) || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }

// Escapes give characters up to 999, written here as UTF-8 (one or two bytes).
void appendCharacter(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The single pass. It follows the nesting of braces with a path stack, a count
// of positional values per open table and the pending key, and hands every
// scalar at a shallow path below a root table to that root's facts.
class SavedDataProbe {
 public:
  explicit SavedDataProbe(std::string_view text) : text_(text) {}

  ProbeResult run() {
    while (true) {
      skipBlank();
      if (atEnd()) break;
      char c = text_[pos_];
      if (c == '{') {
        openTable();
      } else if (c == '}') {
        closeTable();
      } else if (c == '[') {
        readBracketKey();
      } else if (c == '"' || c == '\'') {
        // Only a string that is kept is decoded; the others are passed over.
        std::optional<std::string> path = nextValuePath();
        std::string value = readString(path.has_value());
        if (path) keep(*path, std::move(value));
      } else if (c == '-' || c == '.' || isDigit(c)) {
        std::optional<std::string> path = nextValuePath();
        std::string_view number = readNumber();
        if (path) keep(*path, numberValue(number));
      } else if (isNameStart(c)) {
        readName();
      } else {
        ++pos_;
      }
    }
    return settleFields(roots_);
  }

 private:
  // Only the first three tables on the path stack can lead to a kept value
  // (the root, one level below it, and the character's talents). Deeper tables
  // only raise the depth, so no nesting costs memory.
  static constexpr std::size_t kKeptDepth = 3;

  bool atEnd() const { return pos_ >= text_.size(); }
  bool at(char c) const { return !atEnd() && text_[pos_] == c; }

  // White space and line comments. A long comment is not recognised: only its
  // first line is passed over, as for any other comment.
  void skipBlank() {
    while (!atEnd()) {
      char c = text_[pos_];
      if (isBlank(c)) {
        ++pos_;
      } else if (c == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '-') {
        std::size_t lineEnd = text_.find('\n', pos_ + 2);
        pos_ = lineEnd == std::string_view::npos ? text_.size() : lineEnd;
      } else {
        break;
      }
    }
  }

  void openTable() {
    ++pos_;
    std::string key;
    if (pendingKey_) {
      key = std::move(*pendingKey_);
      pendingKey_.reset();
    } else if (depth_ > 0) {
      // A table without a key takes the next position as its key. No path that
      // a field is taken from starts with a position, so its number is not kept.
      nextIndex();
    }
    if (depth_ < kKeptDepth) {
      if (depth_ == 0) root_ = rootIndexOf(key);
      keys_[depth_] = std::move(key);
      counts_[depth_] = 0;
    }
    ++depth_;
  }

  // The pending key stays set across a closing brace.
  void closeTable() {
    ++pos_;
    if (depth_ > 0) --depth_;
  }

  void readBracketKey() {
    ++pos_;
    skipBlank();
    std::string key = at('"') || at('\'') ? readString(true) : numberText(numberValue(readNumber()));
    skipBlank();
    if (at(']')) ++pos_;
    skipBlank();
    if (at('=')) ++pos_;
    pendingKey_ = std::move(key);
  }

  void readName() {
    std::size_t start = pos_;
    std::size_t end = std::min(text_.size(), start + kNameWindow);
    while (pos_ < end && isNameChar(text_[pos_])) ++pos_;
    std::string_view name = text_.substr(start, pos_ - start);
    skipBlank();
    if (at('=') && text_.compare(pos_, 2, "==") != 0) {
      ++pos_;
      pendingKey_ = std::string(name);
    } else if (name == "true" || name == "false") {
      recordValue(name == "true");
    } else if (name == "nil") {
      recordValue(SavedValue());
    } else {
      pendingKey_.reset();
    }
  }

  // Runs to the next unescaped quote of its kind, or to the end of the text.
  // Gives the string's content when `decode` is set, else empty text.
  std::string readString(bool decode) {
    const char quote = text_[pos_++];
    std::string out;
    while (!atEnd()) {
      std::size_t runStart = pos_;
      while (!atEnd() && text_[pos_] != quote && text_[pos_] != '\\') ++pos_;
      if (decode) out.append(text_.substr(runStart, pos_ - runStart));
      if (atEnd()) break;
      if (text_[pos_] == quote) {
        ++pos_;
        break;
      }
      if (pos_ + 1 == text_.size()) {  // a backslash that ends the text is content
        if (decode) out += '\\';
        ++pos_;
        break;
      }
      char escaped = text_[pos_ + 1];
      pos_ += 2;
      if (!decode) {
        continue;  // the digits of a decimal escape pass as content
      } else if (escaped == 'n') {
        out += '\n';
      } else if (escaped == 't') {
        out += '\t';
      } else if (escaped == 'r') {
        out += '\r';
      } else if (isDigit(escaped)) {
        unsigned code = static_cast<unsigned>(escaped - '0');
        for (int more = 0; more < 2 && !atEnd() && isDigit(text_[pos_]); ++more, ++pos_) {
          code = code * 10 + static_cast<unsigned>(text_[pos_] - '0');
        }
        appendCharacter(out, code);
      } else {
        out += escaped;
      }
    }
    return out;
  }

  // The number's text; its value is only worked out where it is needed.
  std::string_view readNumber() {
    std::size_t start = pos_;
    std::string_view window = text_.substr(start, kNumberWindow);
    std::size_t length = numberLength(window);
    if (length == 0) throw BadNumberError(start);
    pos_ += length;
    return window.substr(0, length);
  }

  // The innermost table's next positional index. Tables below the kept depth
  // are not counted: nothing in them is kept.
  std::uint64_t nextIndex() { return depth_ <= kKeptDepth ? ++counts_[depth_ - 1] : 0; }

  bool keptHere() const {
    if (!root_ || depth_ == 0 || depth_ > kKeptDepth) return false;
    return depth_ < kKeptDepth || (keys_[1] == "character" && keys_[2] == "talents");
  }

  // Takes the key of the next value (the pending key, else the innermost
  // table's next position) and gives the value's path below its root table
  // when the value is one to keep, else none.
  std::optional<std::string> nextValuePath() {
    std::optional<std::string> key = std::exchange(pendingKey_, std::nullopt);
    if (depth_ == 0) return std::nullopt;
    if (!key) {
      std::uint64_t index = nextIndex();
      if (!keptHere()) return std::nullopt;
      key = std::to_string(index);
    } else if (!keptHere()) {
      return std::nullopt;
    }
    // Every path a field is taken from is short, so a longer one is dropped
    // before it is built.
    std::size_t length = key->size();
    for (std::size_t i = 1; i < depth_; ++i) length += keys_[i].size() + 1;
    if (length > kLongestFactPath) return std::nullopt;
    std::string path;
    for (std::size_t i = 1; i < depth_; ++i) {
      path += keys_[i];
      path += '.';
    }
    path += *key;
    return path;
  }

  void keep(const std::string& path, SavedValue value) { roots_[*root_].record(path, std::move(value)); }

  void recordValue(SavedValue value) {
    if (std::optional<std::string> path = nextValuePath()) keep(*path, std::move(value));
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  std::array<std::string, kKeptDepth> keys_;
  std::array<std::uint64_t, kKeptDepth> counts_{};
  std::optional<std::string> pendingKey_;
  std::optional<std::size_t> root_;  // which root table the outermost open table is
  RootTables roots_;
};

}  // namespace

ProbeResult probeSavedData(std::string_view text) { return SavedDataProbe(text).run(); }

}  // namespace quillmark
