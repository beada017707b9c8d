// The reader against the Lua interpreter: random value trees written in every
// form that both accept (all white space and comment kinds, both quotes, every
// shared escape, long brackets, hexadecimal and decimal numbers, every key form,
// the game's own layout) must read back as the values Lua loads.
#include "ui/savedvars/reader.hpp"

#include "tests/support/lua_runner.hpp"
#include "tests/support/saved_value_text.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/text/number_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// Prints every root the file assigns, in a form that keeps Lua's own types:
// n (nil), t, f, d<hex float>; s<length>:<bytes>, l<count>; (values follow),
// m<count>; (keys and values follow). A table whose keys are exactly 1..n is a list.
constexpr const char* kDumpScript = R"lua(
io.stdout:setvbuf("full")
local function out(v)
  local t = type(v)
  if v == nil then io.write("n")
  elseif t == "boolean" then io.write(v and "t" or "f")
  elseif t == "number" then io.write("d", string.format("%a", v), ";")
  elseif t == "string" then io.write("s", #v, ":", v)
  else
    local n = 0
    for _ in pairs(v) do n = n + 1 end
    local list = true
    for i = 1, n do if rawget(v, i) == nil then list = false break end end
    if list then
      io.write("l", n, ";")
      for i = 1, n do out(v[i]) end
    else
      io.write("m", n, ";")
      for k, x in pairs(v) do out(k) out(x) end
    end
  end
end
for _, path in ipairs(arg) do
  local names, values = {}, {}
  local env = setmetatable({}, { __newindex = function(_, k, v)
    if not values[k] then names[#names + 1] = k end
    values[k] = { v }
  end })
  assert(loadfile(path, "t", env))()
  io.write("m", #names, ";")
  for _, k in ipairs(names) do out(k) out(values[k][1]) end
end
)lua";

// Reads the dump back into a tree, turning Lua's keys into the reader's texts.
class DumpReader {
 public:
  // text_ is a view, so the dump must outlive the reader, as `dump` does in the test.
  explicit DumpReader(std::string_view text) : text_(text) {}

  bool done() const { return pos_ >= text_.size(); }

  // This reads one value: a kind byte, then its payload. Any kind other than n, t, f, d, s or l is
  // read as a map, and the dump only ever writes `m` in that place.
  SavedValue value() {
    char kind = text_[pos_++];
    switch (kind) {
      case 'n': return SavedValue();
      case 't': return true;
      case 'f': return false;
      // Lua writes `%a` hexadecimal floats and strtod reads them exactly, so "0x1.2p+4" gives 18
      // with no rounding.
      case 'd': return std::strtod(std::string(until(';')).c_str(), nullptr);
      case 's': {
        // The length prefix lets the bytes hold any character, including the `:` and `;`
        // delimiters.
        std::size_t length = std::stoul(std::string(until(':')));
        std::string_view bytes = text_.substr(pos_, length);
        pos_ += length;
        return bytes;
      }
      case 'l': {
        SavedList list;
        // A list's count is followed by exactly that many values, in order.
        for (std::size_t n = count(); n > 0; --n) list.push_back(value());
        return list;
      }
      default: return entries();
    }
  }

  // The roots of one file.
  SavedMap roots() {
    // Each file's dump starts with `m<count>;`, so once the `m` is skipped it reads like any other
    // map.
    ++pos_;  // its `m`
    return entries();
  }

 private:
  SavedMap entries() {
    SavedMap map;
    for (std::size_t n = count(); n > 0; --n) {
      SavedValue key = value();
      // Keys become text the way the reader names them: booleans become "true" or "false", and
      // numbers go through numberText, so a Lua key 1.5 becomes "1.5".
      SavedText keyText = key.isText()   ? key.asText()
                          : key.isBool() ? SavedText(key.asBool() ? "true" : "false")
                                         : SavedText(numberText(key.asNumber()));
      map.emplace_back(std::move(keyText), value());
    }
    return map;
  }

  std::size_t count() { return std::stoul(std::string(until(';'))); }
  // Returns the text up to the delimiter and moves pos_ past it.
  std::string_view until(char end) {
    std::size_t stop = text_.find(end, pos_);
    std::string_view piece = text_.substr(pos_, stop - pos_);
    pos_ = stop + 1;
    return piece;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Both sides keep their own key order; compare with the keys sorted.
void sortMaps(SavedValue& value);
// Maps are sorted by key text at every depth. Lists keep their order but have their items sorted
// inside.
void sortMaps(SavedMap& map) {
  std::sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first.view() < b.first.view(); });
  for (auto& entry : map) sortMaps(entry.second);
}
void sortMaps(SavedValue& value) {
  if (value.isList()) {
    for (auto& item : value.asList()) sortMaps(item);
  } else if (value.isMap()) {
    sortMaps(value.asMap());
  }
}

// These are Lua's reserved words. A generated name or plain key that matched one would not parse
// as an assignment target.
bool isKeyword(std::string_view name) {
  static const char* const kKeywords[] = {"and",   "break", "do",   "else", "elseif", "end",   "false", "for",
                                          "function", "goto", "if", "in",   "local",  "nil",   "not",   "or",
                                          "repeat", "return", "then", "true", "until", "while"};
  return std::find(std::begin(kKeywords), std::end(kKeywords), name) != std::end(kKeywords);
}

// Writes random trees as Lua text in the subset both readers share.
class LuaWriter {
 public:
  // std::mt19937_64 is fully specified by the standard, so one seed gives the same files on every
  // platform.
  explicit LuaWriter(std::uint64_t seed) : random_(seed) {}

  // Each file holds one to four root assignments, and about one name in seven repeats an earlier
  // one. The dump lists names in first-assigned order with the last value, and the reader must
  // agree.
  std::string file() {
    gameLayout_ = chance(25);
    std::string out = space(true);
    std::vector<std::string> names;
    for (int n = pick(4) + 1; n > 0; --n) {
      std::string name = !names.empty() && chance(15) ? names[pick(names.size())] : identifier();
      names.push_back(name);
      // Only a root value may be nil, and the dump still lists such a root, as `n`.
      out += name + space(true) + "=" + space(true) + value(0, true) + space(true);
      if (chance(30)) out += ";" + space(true);
      out += gameLayout_ ? "\n" : " ";
    }
    return out;
  }

 private:
  // pick(n) returns 0 to n-1, so n must be positive.
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
  int pick(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return pick(100) < percent; }

  // A name is one to nine characters long. _ENV is excluded because assigning it would replace the
  // environment rather than add a field to it.
  std::string identifier() {
    static const std::string kFirst = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    static const std::string kRest = kFirst + "0123456789";
    std::string name;
    do {
      name = kFirst[pick(kFirst.size())];
      for (int n = pick(8); n > 0; --n) name += kRest[pick(kRest.size())];
    } while (isKeyword(name) || name == "_ENV");
    return name;
  }

  // White space and comments; empty only where the tokens cannot run together.
  std::string space(bool mayBeEmpty) {
    // The game's layout has no comments, only the single space needed to separate tokens.
    if (gameLayout_) return mayBeEmpty ? "" : " ";
    // "--[\n" and "--[=x\n" do not open long brackets, so they end at the line end. "--[==["
    // closes only at "]==]", past the shorter closers.
    static const char* const kPieces[] = {" ", "\t", "\n", "\r\n", "\v", "\f", "  ", "-- note\n", "--[[ c ]]",
                                          "--[==[ ]] ]=] ]==]", "--\n", "--[\n", "--[=x\n"};
    std::string out;
    // When empty is allowed, half the time there is no space; otherwise one to three pieces are
    // joined.
    int pieces = mayBeEmpty && chance(50) ? 0 : pick(3) + 1;
    for (int i = 0; i < pieces; ++i) out += kPieces[pick(std::size(kPieces))];
    if (out.empty()) return mayBeEmpty ? "" : " ";
    // Spaces keep a minus sign apart from a comment's two hyphens.
    return " " + out + " ";
  }

  std::string value(int depth, bool mayBeNil) {
    // Below depth 6, kinds 6 to 9 allow lists and maps; deeper down only scalars come out, which
    // bounds the nesting. Kind 0 falls through to a boolean when nil is not allowed.
    int kind = pick(depth < 6 ? 10 : 6);
    if (kind == 0 && mayBeNil) return "nil";
    if (kind <= 1) return chance(50) ? "true" : "false";
    if (kind <= 3) return number();
    if (kind <= 5) return text(randomText());
    if (kind <= 7) return list(depth);
    return map(depth);
  }

  std::string number() {
    // The minus is Lua's unary operator, so space or a comment may separate it from the digits.
    std::string sign = chance(25) ? "-" + space(true) : "";
    switch (pick(7)) {
      case 0: return sign + std::to_string(random_() % 1000);
      // Values below 2^53 are exact as doubles, so no rounding differs between the two sides.
      case 1: return sign + std::to_string(random_() % (std::uint64_t{1} << 53));
      case 2: {  // hexadecimal
        char buf[32];
        std::snprintf(buf, sizeof buf, chance(50) ? "0x%llx" : "0X%llX",
                      static_cast<unsigned long long>(random_() % (std::uint64_t{1} << 53)));
        return sign + buf;
      }
      // Leading zeros stay decimal in Lua, so "0042" is 42.
      case 3: return sign + "00" + std::to_string(random_() % 100);
      case 4: {  // a double in round-trip form, some with an exponent
        // Shifting right by 11 leaves a 53-bit mantissa, and scaling by 2^-140 to 2^59 gives small
        // and large values. `%.17g` then writes them back exactly.
        double d = std::ldexp(static_cast<double>(random_() >> 11), pick(200) - 140);
        char buf[40];
        std::snprintf(buf, sizeof buf, chance(50) ? "%.17g" : "%.17E", d);
        return sign + buf;
      }
      case 5: {
        // 1e400 overflows to infinity and 1e-400 underflows to zero on both sides.
        static const char* const kForms[] = {".5", "5.", "1.e2", "2.5e-3", "1e400", "1e-400", "0.0", "123.456e+2"};
        return sign + kForms[pick(std::size(kForms))];
      }
      default: return sign + std::to_string(pick(100)) + "." + std::to_string(pick(1000));
    }
  }

  std::string randomText() {
    // The pieces include quotes, a backslash, control bytes, long-bracket closers, comment dashes,
    // UTF-8 sequences and a byte-order mark.
    static const char* const kPieces[] = {"a", "Z", "7", " ", "'", "\"", "\\", "\n", "\r", "\t", "\a", "\b", "\f", "\v", "\x01",
                                          "\x1f", "\x7f", "]", "]]", "]=]", "[[", "--", "\xC3\xA9", "\xE4\xB8\xAD",
                                          "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "0", "9"};
    std::string s;
    for (int n = pick(12); n > 0; --n) {
      const char* piece = kPieces[pick(std::size(kPieces))];
      // Only the first piece is checked, so a mark can still appear later in the text.
      if (s.empty() && std::string_view(piece) == "\xEF\xBB\xBF") continue;  // a leading mark is dropped
      s += piece;
    }
    return s;
  }

  std::string text(const std::string& s) {
    bool hasCarriageReturn = s.find('\r') != std::string::npos;
    // Long brackets are avoided when the text holds a CR, because Lua turns line ends inside them
    // into line feeds.
    if (!hasCarriageReturn && chance(25)) {
      int level = pick(4);
      std::string close = "]" + std::string(static_cast<std::size_t>(level), '=') + "]";
      // This holds only when the closer neither occurs in s nor overlaps its end. For example, s =
      // "a]" with "]]" gives "a]]]", where find returns 1 rather than 2, so the text is quoted
      // instead.
      if ((s + close).find(close) == s.size()) {
        // Lua drops a line feed right after the opening bracket. A text that starts with one
        // therefore gets an extra line feed, and otherwise one is added 30% of the time to be
        // dropped.
        bool dropLine = s.starts_with('\n') || chance(30);
        return "[" + close.substr(1, static_cast<std::size_t>(level)) + "[" + (dropLine ? "\n" : "") + s + close;
      }
    }
    char quote = chance(50) ? '"' : '\'';
    std::string out(1, quote);
    for (std::size_t i = 0; i < s.size(); ++i) {
      auto c = static_cast<unsigned char>(s[i]);
      // A decimal escape takes up to three digits. Padding to three when a digit follows stops
      // byte 1 then '7' from reading as \17, writing \0017 instead.
      bool digitFollows = i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9';
      auto decimal = [&] {
        std::string digits = std::to_string(c);
        if (digitFollows || chance(30)) digits.insert(0, 3 - digits.size(), '0');
        out += "\\" + digits;
      };
      if (c == static_cast<unsigned char>(quote) || c == '\\') {
        if (chance(70)) out += {'\\', static_cast<char>(c)};
        else decimal();
      } else if (c == '\n') {
        int form = pick(3);
        // Form 1 is a backslash before a real line end, which Lua reads as a line feed. Form 2
        // writes \10.
        out += form == 0 ? "\\n" : form == 1 ? "\\\n" : "";
        if (form == 2) decimal();
      } else if (c == '\r') {
        if (chance(50)) out += "\\r";
        else decimal();
      } else if (c < 0x20 || c == 0x7f) {
        // The bytes with named escapes use their letter 60% of the time; every other control byte
        // is written in decimal.
        static const std::string kNamed = "\a\b\f\t\v";
        static const std::string kLetters = "abftv";
        std::size_t named = kNamed.find(static_cast<char>(c));
        if (named != std::string::npos && chance(60)) out += {'\\', kLetters[named]};
        else decimal();
      } else if (chance(10)) {
        decimal();
      } else {
        out += static_cast<char>(c);
      }
    }
    return out + quote;
  }

  std::string separator() {
    if (gameLayout_) return ",";
    return chance(70) ? "," : ";";
  }

  std::string entryBreak(int depth) {
    // Entries are indented by depth + 1 tabs, and the closing brace by depth tabs.
    return gameLayout_ ? "\n" + std::string(static_cast<std::size_t>(depth + 1), '\t') : space(true);
  }

  std::string list(int depth) {
    std::string out = "{";
    int n = pick(6);
    // Explicit keys such as [2] or [2.0] still make a list, since Lua stores an integral float key
    // as an integer.
    bool keyed = !gameLayout_ && chance(25);
    for (int i = 1; i <= n; ++i) {
      out += entryBreak(depth);
      if (keyed) out += "[" + space(true) + std::to_string(i) + (chance(30) ? ".0" : "") + space(true) + "]" + space(true) + "=" + space(true);
      // List items are never nil: a hole would change what Lua counts as a list.
      out += value(depth + 1, false);
      if (i < n || chance(50)) out += space(true) + separator();
      // This comment follows the separator, or the value itself when the last separator was left
      // out.
      if (gameLayout_) out += " -- [" + std::to_string(i) + "]";
    }
    return out + entryBreak(depth - 1) + "}";
  }

  // Every map holds a text key (so that neither side sees a list), number keys
  // avoid the positions its positional values take (at most 5), and text keys
  // never look like the text of a number or a boolean.
  std::string map(int depth) {
    std::string out = "{";
    std::vector<std::string> keys;
    int n = pick(5) + 1;
    bool textKeyWritten = false;
    // The loop runs past n until a text key is written, and such extra entries are forced to form
    // 0.
    for (int i = 0; i < n || !textKeyWritten; ++i) {
      out += entryBreak(depth);
      // Forms 0 and 1 use a text key, 2 a number key and 3 a boolean key. Forms 4 and 5 write a
      // positional value, of which there are at most five.
      int form = gameLayout_ || i >= n ? 0 : pick(6);
      if (form <= 1) {
        // The "k" prefix keeps a key from reading as a number or a boolean. A repeated key checks
        // that both sides settle duplicates alike.
        std::string key = !keys.empty() && chance(15) ? keys[pick(keys.size())] : "k" + randomText();
        keys.push_back(key);
        bool plainName = !gameLayout_ && chance(50) && std::all_of(key.begin(), key.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        }) && !isKeyword(key);
        if (plainName) {
          out += key + space(true) + "=" + space(true);
        } else {
          std::string rendered = text(key);
          // The space keeps "[[" from opening a long string when the rendered key itself starts
          // with a bracket.
          out += "[" + std::string(rendered.starts_with('[') ? " " : "") + space(true) + rendered + space(true) + "]" +
                 space(true) + "=" + space(true);
        }
        textKeyWritten = true;
      } else if (form == 2) {
        // None of these keys falls within 1 to 5, so none meets a positional value. Values such as
        // -0, 1e400 and 0x10000 test how both sides name number keys.
        static const char* const kNumberKeys[] = {"1.5", "-2", "0", "-0", "1e21", "1.5e-7", "1e400", "-1e400",
                                                  "100000", "0x10000", "0.1", "-0.0"};
        out += "[" + space(true) + kNumberKeys[pick(std::size(kNumberKeys))] + space(true) + "]" + space(true) + "=" + space(true);
      } else if (form == 3) {
        out += std::string("[") + space(true) + (chance(50) ? "true" : "false") + space(true) + "]" + space(true) + "=" + space(true);
      }
      out += value(depth + 1, false);
      out += space(true) + separator();
    }
    return out + entryBreak(depth - 1) + "}";
  }

  std::mt19937_64 random_;
  // This is set once per file and applies to every value in it: tabs, commas, a line per entry,
  // and no comments or keyed lists.
  bool gameLayout_ = false;
};

TEST(SavedVariablesReaderAgainstLua, ReadsGeneratedFilesAsLuaDoes) {
  testing::TempDir dir;
  std::vector<std::string> paths;
  std::vector<std::string> texts;
  // The fixed seed makes the 300 files the same on every run, so a failure can be replayed.
  LuaWriter writer(20240611);
  for (int i = 0; i < 300; ++i) {
    texts.push_back(writer.file());
    paths.push_back(dir.path() + "/f" + std::to_string(i) + ".lua");
    std::ofstream(paths.back(), std::ios::binary) << texts.back();
  }

  // One interpreter run dumps every file, in the order of paths.
  std::string dump = testing::runLua(kDumpScript, paths);
  DumpReader lua(dump);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE("file " + std::to_string(i) + ":\n" + texts[i]);
    ASSERT_FALSE(lua.done());
    // The expected roots are consumed before parsing, so the `continue` after a failure keeps the
    // dump in step with texts.
    SavedValue expected = lua.roots();
    SavedValue actual;
    try {
      actual = parseSavedVariables(texts[i]);
    } catch (const SavedVariablesError& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    sortMaps(expected);
    sortMaps(actual);
    // Numbers compare by value, so Lua's integer 0 for `-0` matches the reader's -0.
    EXPECT_TRUE(actual == expected) << "reader: " << testing::describeSaved(actual)
                                    << "\nlua:    " << testing::describeSaved(expected);
  }
  // No output is left over after the last file.
  EXPECT_TRUE(lua.done());
}

}  // namespace
}  // namespace quillmark
