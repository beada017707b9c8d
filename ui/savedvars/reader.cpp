#include "ui/savedvars/reader.hpp"

#include "ui/savedvars/saved_block.hpp"
#include "ui/savedvars/saved_scratch.hpp"
#include "ui/text/number_text.hpp"
#include "ui/text/utf8_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

namespace quillmark {
namespace {

// Byte classes. A quoted string's scan stops at its quote, a backslash, a line
// feed or a byte of 0x80 and above.
enum : unsigned char {
  kSpace = 1,
  kNameStart = 2,
  kDigit = 4,
  kHex = 8,
  kMinus = 16,
  kEndsDoubleQuoted = 32,
  kEndsSingleQuoted = 64,
};

constexpr std::array<unsigned char, 256> kClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'}) classes[c] = kSpace;
  classes['-'] = kMinus;
  classes['"'] = kEndsDoubleQuoted;
  classes['\''] = kEndsSingleQuoted;
  classes['\\'] = kEndsDoubleQuoted | kEndsSingleQuoted;
  classes['\n'] |= kEndsDoubleQuoted | kEndsSingleQuoted;
  for (int c = 0x80; c <= 0xFF; ++c) classes[static_cast<std::size_t>(c)] = kEndsDoubleQuoted | kEndsSingleQuoted;
  for (int c = 'a'; c <= 'z'; ++c) classes[static_cast<std::size_t>(c)] = kNameStart;
  for (int c = 'A'; c <= 'Z'; ++c) classes[static_cast<std::size_t>(c)] = kNameStart;
  classes['_'] = kNameStart;
  for (int c = '0'; c <= '9'; ++c) classes[static_cast<std::size_t>(c)] = kDigit | kHex;
  for (int c = 'a'; c <= 'f'; ++c) classes[static_cast<std::size_t>(c)] |= kHex;
  for (int c = 'A'; c <= 'F'; ++c) classes[static_cast<std::size_t>(c)] |= kHex;
  return classes;
}();

bool is(char c, unsigned char cls) { return (kClasses[static_cast<unsigned char>(c)] & cls) != 0; }
bool isNameChar(char c) { return is(c, kNameStart | kDigit); }

// Sixteen bytes compared at once (clang's vector types, which every target has).
using SixteenBytes = signed char __attribute__((vector_size(16)));
using SixteenBits = bool __attribute__((ext_vector_type(16)));

// One bit per byte of the sixteen at `p` that ends a quoted string's plain run.
unsigned runStops(const char* p, char quote) {
  SixteenBytes bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  const SixteenBytes stops = (bytes == quote) | (bytes == '\\') | (bytes == '\n') | (bytes < 0);
  return __builtin_bit_cast(std::uint16_t, __builtin_convertvector(stops, SixteenBits));
}

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The nearest double to a run of hexadecimal digits read as an integer.
double hexNumber(std::string_view digits) {
  double v = 0;
  if (std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::hex).ec ==
      std::errc::result_out_of_range) {
    v = std::numeric_limits<double>::infinity();
  }
  return v;
}

// A decimal number text whose value lies beyond the doubles: infinity when it is
// large, zero when it is tiny. Only the order of magnitude decides.
double outOfRange(std::string_view text) {
  std::size_t e = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::size_t k = e + 1;
    bool negative = text[k] == '-';
    if (text[k] == '-' || text[k] == '+') ++k;
    for (; k < text.size(); ++k) exponent = std::min<long long>(exponent * 10 + (text[k] - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  std::size_t first = mantissa.find_first_not_of("0.");
  long long magnitude = first < point ? static_cast<long long>(point - first)
                                      : -static_cast<long long>(first - point - 1);
  return magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// Whether two of a few entries share a key, found by comparing keys directly
// behind one bit per key sketch: a key whose bit is still clear is no repeat.
template <typename It>
bool repeatsAKey(It begin, It end) {
  std::uint64_t seen = 0;
  for (auto it = begin; it != end; ++it) {
    std::uint64_t bit = std::uint64_t{1} << (it->first.sketch() * 0x9E3779B97F4A7C15u >> 58);
    if ((seen & bit) && std::any_of(begin, it, [&](const auto& e) { return e.first == it->first; })) return true;
    seen |= bit;
  }
  return false;
}

// Optimised builds inline the steps of an entry into the table loop. Unoptimised
// ones (the sanitizers' build) keep them apart: their frames there are large, and
// inlined into every level of a deeply nested file they would overflow the stack.
#if defined(__OPTIMIZE__)
#define QUILLMARK_ENTRY_STEP [[gnu::always_inline]]
#else
#define QUILLMARK_ENTRY_STEP
#endif

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The reader's state: the file's bytes (one character per byte, nothing decoded
// as a whole) and the position, which each operation leaves behind what it read.
// The bytes must stay alive while the parser is used. One parser reads one file.
class SavedDataParser {
 public:
  explicit SavedDataParser(std::string_view src)
      : src_(src),
        solidEnd_(src.find_last_not_of(" \t\n\r\v\f") + 1),
        pool_(src.size() + src.size() / 2),
        quotesEnd_{src.rfind('"') + 1, src.rfind('\'') + 1} {}
  SavedDataParser(const SavedDataParser&) = delete;
  SavedDataParser& operator=(const SavedDataParser&) = delete;

  // The whole text: the root map, one entry per distinct root name.
  RootMap file();

  // White space and comments.
  void skip();
  // An opening long bracket: its level (the number of `=`), or -1 without moving.
  int longBracket();
  // Behind an opening bracket of the level: the bytes up to the closing one,
  // without a line break that directly follows the opening bracket. The view
  // points into the source.
  std::string_view longBody(int level);
  // A name, or none without moving. The view points into the source.
  std::optional<std::string_view> name();
  // A hexadecimal or decimal number, or none without moving.
  std::optional<double> number();
  // A quoted string whose opening quote is at the position: its bytes after
  // escapes. The view points into the source, or into the parser when the
  // string holds escapes; it stays valid until the next call.
  std::string_view quoted(char quote);
  // One value of the given depth (a root value has depth 0).
  SavedValue value(int depth);
  // One table, from its `{` to its `}`, whose entries have the given depth.
  SavedValue table(int depth);
  // Throws the error with the line of the position.
  [[noreturn]] void fail(std::string_view message) const;

  std::size_t pos() const { return pos_; }

 private:
  class TableBuilder;

  void skipSpaceAndComments();
  std::size_t tabsEnd(std::size_t i) const;
  std::string_view quoted(char quote, bool& ascii);
  SavedText readText(char quote);
  std::size_t closingBracket(int level);
  bool quoteFollows(char quote, std::size_t from);
  std::size_t runEnd(std::size_t i, char quote) const;
  void keyEnd();
  SavedText keyText(SavedValue& key);
  SavedMap uniqueEntries(std::size_t first);

  SavedText textOf(std::string_view bytes, bool ascii);

  std::string_view src_;
  std::size_t pos_ = 0;
  // Behind the last byte that is no white space: a run of white space that
  // starts before it ends before it, so its scan needs no bound.
  std::size_t solidEnd_;
  // Carves the tree's blocks, about one and a half times the text's size; each
  // chunk goes back with its last block.
  SavedBlockPool pool_;
  // Behind the last `"` and the last `'` of the text (0 without one): a quote
  // opened before it ends at the latest there, so its scan needs no bound.
  std::size_t quotesEnd_[2];
  std::string escaped_;  // a quoted string's bytes when it holds escapes
  // Entries of the tables being read, innermost on top; each finished table
  // takes its own into a block of exactly its size.
  SavedScratch<SavedValue> listScratch_;
  SavedScratch<SavedMap::value_type> mapScratch_;
  std::size_t tableKeys_ = 0;
};

}  // namespace

RootMap parseSavedVariables(std::string_view bytes) { return SavedDataParser(bytes).file(); }

// A string's bytes as text. Most are plain ASCII or well-formed UTF-8 without a
// byte-order mark at the start, which are their own text.
SavedText SavedDataParser::textOf(std::string_view bytes, bool ascii) {
  if (ascii || (!bytes.starts_with(kByteOrderMark) && isWellFormedUtf8(bytes))) return SavedText(bytes, &pool_);
  return SavedText(decodeUtf8Text(bytes), &pool_);
}

// One table's entries while it is read. It stays a list while the keys run 1, 2,
// 3 in the order written; the first other key turns it into a map, with the
// entries so far keyed by their positions.
class SavedDataParser::TableBuilder {
 public:
  explicit TableBuilder(SavedDataParser& parser)
      : parser_(parser), listStart_(parser.listScratch_.size()), mapStart_(parser.mapScratch_.size()) {}

  QUILLMARK_ENTRY_STEP void addPositional(SavedValue&& value) {
    ++positional_;
    if (isList_ && positional_ == static_cast<double>(count_ + 1)) {
      parser_.listScratch_.emplace(std::move(value));
      ++count_;
    } else {
      toMap();
      SavedText key = numberText(positional_);
      parser_.mapScratch_.emplace(std::move(key), std::move(value));
    }
  }

  void addNamed(SavedText&& name, SavedValue&& value) {
    toMap();
    parser_.mapScratch_.emplace(std::move(name), std::move(value));
  }

  void addKeyed(SavedValue&& key, SavedValue&& value) {
    if (isList_ && key.isNumber() && key.asNumber() == static_cast<double>(count_ + 1)) {
      parser_.listScratch_.emplace(std::move(value));
      ++count_;
    } else {
      toMap();
      SavedText text = parser_.keyText(key);
      parser_.mapScratch_.emplace(std::move(text), std::move(value));
    }
  }

  SavedValue finish() {
    if (!isList_) return parser_.uniqueEntries(mapStart_);
    auto& scratch = parser_.listScratch_;
    SavedList list = SavedList::adopt(scratch.at(listStart_), scratch.end(), &parser_.pool_);
    scratch.forgetFrom(listStart_);
    return list;
  }

 private:
  void toMap() {
    if (isList_) listToMap();
  }

  void listToMap() {
    isList_ = false;
    auto& scratch = parser_.listScratch_;
    for (std::size_t i = listStart_; i < scratch.size(); ++i) {
      SavedText key = numberText(static_cast<double>(i - listStart_ + 1));
      parser_.mapScratch_.emplace(std::move(key), std::move(*scratch.at(i)));
    }
    std::destroy(scratch.at(listStart_), scratch.end());
    scratch.forgetFrom(listStart_);
  }

  SavedDataParser& parser_;
  std::size_t listStart_;
  std::size_t mapStart_;
  bool isList_ = true;
  std::size_t count_ = 0;  // entries so far while a list
  double positional_ = 0;  // positional entries so far
};

RootMap SavedDataParser::file() {
  std::size_t first = mapScratch_.size();
  skip();
  while (pos_ < src_.size()) {
    auto root = name();
    if (!root || *root == "return" || *root == "local" || *root == "function") fail("expected `Name = value`");
    skip();
    if (pos_ >= src_.size() || src_[pos_] != '=') fail("expected `=`");
    ++pos_;
    SavedText key(*root, &pool_);
    SavedValue v = value(0);
    mapScratch_.emplace(std::move(key), std::move(v));
    skip();
    if (pos_ < src_.size() && src_[pos_] == ';') {
      ++pos_;
      skip();
    }
  }
  return uniqueEntries(first);
}

QUILLMARK_ENTRY_STEP void SavedDataParser::skip() {
  // Most tokens follow one another directly or across one space, as around
  // the `=` of every entry the game writes, or across a line break and the
  // next line's tabs, as between its entries.
  const std::size_t n = src_.size();
  if (pos_ < n && !is(src_[pos_], kSpace | kMinus)) return;
  if (pos_ + 1 < n && src_[pos_] == ' ' && !is(src_[pos_ + 1], kSpace | kMinus)) {
    ++pos_;
    return;
  }
  if (pos_ < solidEnd_ && src_[pos_] == '\n') {
    std::size_t i = tabsEnd(pos_ + 1);
    if (!is(src_[i], kSpace | kMinus)) {
      pos_ = i;
      return;
    }
  }
  skipSpaceAndComments();
}

// Behind the tabs from `i`, which lies before the last byte that is no white
// space. A line's indent is its depth in tabs, read as one word up to eight: a
// loop byte by byte ends at a branch the processor guesses wrong wherever the
// depth changes from one line to the next.
QUILLMARK_ENTRY_STEP std::size_t SavedDataParser::tabsEnd(std::size_t i) const {
  if (i + 8 <= src_.size()) {
    std::uint64_t word;
    std::memcpy(&word, src_.data() + i, sizeof word);
    if (std::uint64_t other = word ^ 0x0909090909090909u) return i + static_cast<std::size_t>(std::countr_zero(other)) / 8;
    i += 8;  // eight tabs: the rest one by one
  }
  while (src_[i] == '\t') ++i;
  return i;
}

void SavedDataParser::skipSpaceAndComments() {
  const std::size_t n = src_.size();
  for (;;) {
    std::size_t i = pos_;
    if (i >= solidEnd_) {
      i = n;
    } else {
      while (is(src_[i], kSpace)) ++i;
    }
    pos_ = i;
    if (pos_ + 1 >= n || src_[pos_] != '-' || src_[pos_ + 1] != '-') return;
    pos_ += 2;
    int level = longBracket();
    if (level >= 0) {
      pos_ = closingBracket(level) + static_cast<std::size_t>(level) + 2;
    } else {
      const void* lf = std::memchr(src_.data() + pos_, '\n', n - pos_);
      pos_ = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - src_.data()) + 1 : n;
    }
  }
}

int SavedDataParser::longBracket() {
  if (pos_ >= src_.size() || src_[pos_] != '[') return -1;
  std::size_t i = pos_ + 1;
  while (i < src_.size() && src_[i] == '=') ++i;
  if (i >= src_.size() || src_[i] != '[') return -1;
  int level = static_cast<int>(i - pos_ - 1);
  pos_ = i + 1;
  return level;
}

// Where the closing bracket of the level begins, at or after the position;
// fails at the position (just behind the opening bracket) when there is none.
std::size_t SavedDataParser::closingBracket(int level) {
  const std::size_t n = src_.size();
  const auto width = static_cast<std::size_t>(level);
  for (std::size_t i = pos_; i < n;) {
    const void* hit = std::memchr(src_.data() + i, ']', n - i);
    if (!hit) break;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - src_.data());
    std::size_t k = i + 1;
    while (k < n && k - i - 1 < width && src_[k] == '=') ++k;
    if (k - i - 1 == width && k < n && src_[k] == ']') return i;
    ++i;
  }
  fail("unfinished long string or comment");
}

std::string_view SavedDataParser::longBody(int level) {
  std::size_t end = closingBracket(level);
  std::size_t start = pos_;
  if (start < end && src_[start] == '\r') {
    ++start;
    if (start < end && src_[start] == '\n') ++start;
  } else if (start < end && src_[start] == '\n') {
    ++start;
  }
  pos_ = end + static_cast<std::size_t>(level) + 2;
  return src_.substr(start, end - start);
}

std::optional<std::string_view> SavedDataParser::name() {
  if (pos_ >= src_.size() || !is(src_[pos_], kNameStart)) return std::nullopt;
  std::size_t start = pos_;
  std::size_t end = start + 1;
  while (end < src_.size() && isNameChar(src_[end])) ++end;
  pos_ = end;
  return src_.substr(start, end - start);
}

QUILLMARK_ENTRY_STEP std::optional<double> SavedDataParser::number() {
  const std::size_t n = src_.size();
  const std::size_t start = pos_;
  auto digitsFrom = [&](std::size_t i, unsigned char cls) {
    while (i < n && is(src_[i], cls)) ++i;
    return i;
  };

  if (start + 2 < n && src_[start] == '0' && (src_[start + 1] | 0x20) == 'x' && is(src_[start + 2], kHex)) {
    std::size_t end = digitsFrom(start + 2, kHex);
    pos_ = end;
    return hexNumber(src_.substr(start + 2, end - start - 2));
  }

  // The digits, read as one integer; it is used only while it stays exact (up
  // to 15 digits), so wrapping around beyond that does no harm.
  std::uint64_t digitValue = 0;
  std::size_t i = start;
  auto takeDigits = [&] {
    for (; i < n && is(src_[i], kDigit); ++i) digitValue = digitValue * 10 + static_cast<std::uint64_t>(src_[i] - '0');
  };
  takeDigits();
  std::size_t digits = i - start;
  std::size_t fraction = 0;
  if (i < n && src_[i] == '.' && (digits > 0 || (i + 1 < n && is(src_[i + 1], kDigit)))) {
    const std::size_t point = ++i;
    takeDigits();
    fraction = i - point;
    digits += fraction;
  } else if (digits == 0) {
    return std::nullopt;
  }
  bool exponent = false;
  if (i < n && (src_[i] | 0x20) == 'e') {
    std::size_t k = i + 1;
    if (k < n && (src_[k] == '+' || src_[k] == '-')) ++k;
    if (k < n && is(src_[k], kDigit)) {
      i = digitsFrom(k, kDigit);
      exponent = true;
    }
  }
  pos_ = i;

  // Up to 15 digits and no exponent: the digits and the power of ten are both
  // exact doubles, so one division rounds exactly as the decimal text would.
  if (!exponent && digits <= 15) return static_cast<double>(digitValue) / kPowersOfTen[fraction];
  const char* first = src_.data() + start;
  double v = 0;
  if (std::from_chars(first, src_.data() + i, v).ec == std::errc::result_out_of_range) {
    v = outOfRange(std::string_view(first, i - start));
  }
  return v;
}

// Whether a quote byte of this kind stands anywhere at or after `from`.
QUILLMARK_ENTRY_STEP bool SavedDataParser::quoteFollows(char quote, std::size_t from) { return from < quotesEnd_[quote == '"' ? 0 : 1]; }

// Where the plain run of a quoted string from `i` ends: at its quote, a
// backslash, a line feed or a byte of 0x80 and above. A quote stands ahead, so
// the byte steps behind the last sixteen bytes of the text stop in time.
QUILLMARK_ENTRY_STEP std::size_t SavedDataParser::runEnd(std::size_t i, char quote) const {
  const unsigned char ends = quote == '"' ? kEndsDoubleQuoted : kEndsSingleQuoted;
  for (; i + 16 <= src_.size(); i += 16) {
    if (unsigned stops = runStops(src_.data() + i, quote)) return i + static_cast<std::size_t>(std::countr_zero(stops));
  }
  while (!is(src_[i], ends)) ++i;
  return i;
}

std::string_view SavedDataParser::quoted(char quote) {
  bool ascii;
  return quoted(quote, ascii);
}

std::string_view SavedDataParser::quoted(char quote, bool& ascii) {
  const std::size_t open = pos_;
  const std::size_t n = src_.size();
  std::size_t i = open + 1;
  bool escapes = false;
  ascii = true;
  for (;;) {
    if (!quoteFollows(quote, i)) {
      pos_ = open;
      fail("unfinished string");
    }
    // A quote stands ahead, so this scan stops before the end.
    const std::size_t from = i;
    for (;;) {
      i = runEnd(i, quote);
      if (static_cast<unsigned char>(src_[i]) < 0x80) break;
      ascii = false;
      ++i;
    }
    if (src_[i] == quote && !escapes) {
      pos_ = i + 1;
      return src_.substr(from, i - from);
    }
    if (!escapes) {
      escapes = true;
      escaped_.clear();
    }
    escaped_.append(src_.data() + from, i - from);
    if (src_[i] == quote) {
      pos_ = i + 1;
      return escaped_;
    }
    if (src_[i] == '\n') {
      pos_ = open;
      fail("line break in a string");
    }
    // A backslash with a quote still ahead: the escape's byte exists.
    char c = src_[++i];
    ++i;
    switch (c) {
      case 'a': escaped_ += '\a'; break;
      case 'b': escaped_ += '\b'; break;
      case 'f': escaped_ += '\f'; break;
      case 'n': escaped_ += '\n'; break;
      case 'r': escaped_ += '\r'; break;
      case 't': escaped_ += '\t'; break;
      case 'v': escaped_ += '\v'; break;
      case '\n':
        escaped_ += '\n';
        if (i < n && src_[i] == '\r') ++i;
        break;
      case '\r':
        escaped_ += '\n';
        if (i < n && src_[i] == '\n') ++i;
        break;
      default:
        if (is(c, kDigit)) {
          int code = c - '0';
          for (int k = 0; k < 2 && i < n && is(src_[i], kDigit); ++k) code = code * 10 + (src_[i++] - '0');
          if (code > 255) {
            pos_ = open;
            fail("escape too large");
          }
          escaped_ += static_cast<char>(code);
          ascii = ascii && code < 0x80;
        } else {
          escaped_ += c;  // `\\`, `\"`, `\'` and every unknown escape: the byte itself
          ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        }
    }
  }
}

QUILLMARK_ENTRY_STEP SavedText SavedDataParser::readText(char quote) {
  // Most strings, and nearly every key, are plain ASCII without escapes: their
  // bytes are their text, read in one pass.
  const std::size_t from = pos_ + 1;
  if (quoteFollows(quote, from)) {
    const std::size_t i = runEnd(from, quote);
    if (src_[i] == quote) {
      pos_ = i + 1;
      const std::size_t size = i - from;
      if (size <= 7 && from + 8 <= src_.size()) return SavedText::shortFollowed(src_.data() + from, size);
      return SavedText(src_.substr(from, size), &pool_);
    }
  }
  bool ascii;
  std::string_view bytes = quoted(quote, ascii);
  return textOf(bytes, ascii);
}

QUILLMARK_ENTRY_STEP SavedValue SavedDataParser::value(int depth) {
  if (depth > kMaxSavedDataDepth) fail("tables nested too deep");
  skip();
  if (pos_ >= src_.size()) fail("expected a value");
  switch (char c = src_[pos_]) {
    case '{':
      return table(depth + 1);
    case '"':
    case '\'':
      return readText(c);
    case '[': {
      int level = longBracket();
      if (level < 0) fail("unexpected `[`");
      std::string_view bytes = longBody(level);
      return textOf(bytes, isAscii(bytes));
    }
    case '-': {
      ++pos_;
      skip();
      auto v = number();
      if (!v) fail("expected a number after `-`");
      return -*v;
    }
    default:
      break;
  }
  if (auto v = number()) return *v;
  auto word = name();
  if (!word) fail("expected a value");
  if (*word == "true") return true;
  if (*word == "false") return false;
  if (*word == "nil") return SavedValue();
  fail("unexpected `" + std::string(*word) + "`");
}

// The `]` and `=` behind a bracketed key.
QUILLMARK_ENTRY_STEP void SavedDataParser::keyEnd() {
  const std::size_t n = src_.size();
  if (n - pos_ >= 4 && std::memcmp(src_.data() + pos_, "] = ", 4) == 0) {
    pos_ += 4;  // as the game writes it
    return;
  }
  skip();
  if (pos_ >= n || src_[pos_] != ']') fail("expected `]`");
  ++pos_;
  skip();
  if (pos_ >= n || src_[pos_] != '=') fail("expected `=`");
  ++pos_;
}

SavedValue SavedDataParser::table(int depth) {
  const std::size_t n = src_.size();
  ++pos_;  // the `{`
  TableBuilder entries(*this);
  for (;;) {
    skip();
    if (pos_ < n && src_[pos_] == '}') {
      ++pos_;
      return entries.finish();
    }
    const std::size_t entryStart = pos_;
    if (pos_ < n && src_[pos_] == '[' && (pos_ + 1 >= n || (src_[pos_ + 1] != '[' && src_[pos_ + 1] != '='))) {
      ++pos_;
      // The game writes every key this way; a quoted key needs no SavedValue.
      if (depth <= kMaxSavedDataDepth && pos_ < n && (src_[pos_] == '"' || src_[pos_] == '\'')) {
        SavedText text = readText(src_[pos_]);
        keyEnd();
        entries.addNamed(std::move(text), value(depth));
      } else {
        SavedValue key = value(depth);
        keyEnd();
        if (key.isNull()) fail("a nil key");
        entries.addKeyed(std::move(key), value(depth));
      }
    } else if (auto key = name(); key && *key != "true" && *key != "false" && *key != "nil") {
      skip();
      if (pos_ < n && src_[pos_] == '=' && (pos_ + 1 >= n || src_[pos_ + 1] != '=')) {
        ++pos_;
        entries.addNamed(SavedText(*key), value(depth));
      } else {
        pos_ = entryStart;
        entries.addPositional(value(depth));
      }
    } else {
      pos_ = entryStart;
      entries.addPositional(value(depth));
    }
    skip();
    if (pos_ < n && (src_[pos_] == ',' || src_[pos_] == ';')) {
      ++pos_;
    } else if (pos_ >= n || src_[pos_] != '}') {
      fail("expected `,` or `}`");
    }
  }
}

void SavedDataParser::fail(std::string_view message) const {
  auto lines = std::count(src_.begin(), src_.begin() + static_cast<std::ptrdiff_t>(pos_), '\n');
  throw SavedVariablesError(std::string(message) + " at line " + std::to_string(lines + 1));
}

SavedText SavedDataParser::keyText(SavedValue& key) {
  if (key.isText()) return std::move(key.asText());
  if (key.isNumber()) return numberText(key.asNumber());
  if (key.isBool()) return key.asBool() ? "true" : "false";
  // A table as a key: like Lua, every such key is a key of its own.
  return SavedText("table: " + std::to_string(++tableKeys_));
}

// The entries from `first` to the top of the map scratch, with a later entry of
// a key replacing the earlier one in its place. Small tables compare keys
// directly and, with no repeat (nearly always), move into their block at once;
// large ones and those with a repeat index their keys, so the cost stays linear.
SavedMap SavedDataParser::uniqueEntries(std::size_t first) {
  auto* const begin = mapScratch_.at(first);
  auto* const end = mapScratch_.end();
  const std::size_t count = mapScratch_.size() - first;
  SavedMap entries;
  constexpr std::size_t kDirectLimit = 16;
  if (count <= kDirectLimit && !repeatsAKey(begin, end)) {
    entries = SavedMap::adopt(begin, end, &pool_);
  } else {
    // The views point into `entries`, which never reallocates (reserved here).
    entries.reserve(count, &pool_);
    std::unordered_map<std::string_view, std::size_t> index;
    index.reserve(count);
    for (auto it = begin; it != end; ++it) {
      entries.push_back(std::move(*it));
      auto [at, added] = index.try_emplace(entries.back().first, entries.size() - 1);
      if (!added) {
        entries[at->second].second = std::move(entries.back().second);
        entries.pop_back();
      }
    }
    if (entries.size() < count) {
      entries = SavedMap(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()), &pool_);
    }
    std::destroy(begin, end);
  }
  mapScratch_.forgetFrom(first);
  return entries;
}

}  // namespace quillmark
