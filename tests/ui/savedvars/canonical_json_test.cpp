/*
 * Tests canonicalJson, which writes a SavedValue or RootMap as JSON text in one fixed form: map
 * keys sorted, numbers and strings as JSON.stringify writes them, and non-finite numbers as null.
 * Fixed cases cover each kind and the key order. JsonTextWriter with KeyOrder::entry shows the
 * same writer keeping entry order instead. The last test builds 4000 values from a seeded
 * ValueGenerator, passes each to Node in tagged form, and compares the output line by line with a
 * JavaScript reference.
 */
#include "ui/savedvars/canonical_json.hpp"

#include "tests/support/node_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

namespace quillmark {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CanonicalJson, WritesEachKindInItsOneForm) {
  struct Case {
    SavedValue value;
    const char* text;
  };
  const Case cases[] = {
      {SavedValue(), "null"},
      {true, "true"},
      {false, "false"},
      {1e21, "1e+21"},
      {1e-7, "1e-7"},
      {0.000001, "0.000001"},
      {-0.0, "0"},
      {16, "16"},
      {-1.5, "-1.5"},
      {kInf, "null"},
      {-kInf, "null"},
      {std::nan(""), "null"},
      {"\t\x01\x7f\xc3\xa9", "\"\\t\\u0001\x7f\xc3\xa9\""},
      {"\"\\/", R"("\"\\/")"},
      {"\b\f\n\r\x0b\x1f", "\"\\b\\f\\n\\r\\u000b\\u001f\""},
      {std::string("\x00x", 2), "\"\\u0000x\""},
      {"\xe2\x80\xa8\xe2\x80\xa9 \xf0\x9f\x98\x80",
       "\"\xe2\x80\xa8\xe2\x80\xa9 \xf0\x9f\x98\x80\""},
      {SavedList{}, "[]"},
      {SavedList{1, SavedList{2, "x"}, SavedValue(), SavedList{}}, R"([1,[2,"x"],null,[]])"},
      {SavedMap{{"B", 1}, {"_", 2}, {"a", 3}, {"10", 4}, {"9", 5}},
       R"({"10":4,"9":5,"B":1,"_":2,"a":3})"},
      {SavedMap{{"ab", 1}, {"a", 2}, {"", 3}}, R"({"":3,"a":2,"ab":1})"},
      // A character above U+FFFF sorts before U+E000..U+FFFF, unlike in byte order.
      {SavedMap{{"\xef\xbf\xbd", 1}, {"\xf0\x9f\x98\x80", 2}, {"\xee\x80\x80", 3}},
       "{\"\xf0\x9f\x98\x80\":2,\"\xee\x80\x80\":3,\"\xef\xbf\xbd\":1}"},
      {SavedMap{{"z", SavedList{SavedMap{{"y", 1}, {"x", SavedMap{{"b", 1}, {"a", 2}}}}}},
                {"k\n", true}},
       R"({"k\n":true,"z":[{"x":{"a":2,"b":1},"y":1}]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(canonicalJson(c.value), c.text) << c.text;
}

// canonicalJson sorts the root names as well as the keys inside, putting a before b. With
// KeyOrder::entry the writer keeps the given order at both levels, b first and y before x.
TEST(CanonicalJson, SortsTheRootNamesAndKeepsEntryOrderWhenAsked) {
  RootMap roots{{"b", SavedMap{{"y", 1}, {"x", 2}}}, {"a", 3}};
  EXPECT_EQ(canonicalJson(roots), R"({"a":3,"b":{"x":2,"y":1}})");

  std::string out;
  JsonTextWriter(out).map(roots, KeyOrder::entry);
  EXPECT_EQ(out, R"({"b":{"y":1,"x":2},"a":3})");
}

// Generates values rich in the characters, keys and numbers where the notation
// or the key order has a boundary.
class ValueGenerator {
 public:
  // For each power of ten from 1e-325 to 1e309, collects the value, its neighbours toward zero and
  // away from it, and 1.5 times it, each with both signs. This puts numbers on both sides of where
  // the notation changes. At the ends, pow gives 0 and infinity, so zero and the extremes are
  // covered too.
  explicit ValueGenerator(std::uint64_t seed) : random_(seed) {
    for (int e = -325; e <= 309; ++e) {
      double base = std::pow(10.0, e);
      for (double d : {base, std::nextafter(base, 0.0), std::nextafter(base, kInf), base * 1.5}) {
        numbers_.push_back(d);
        numbers_.push_back(-d);
      }
    }
    numbers_.insert(numbers_.end(),
                    {0.0, -0.0, kInf, -kInf, std::nan(""), 5e-324, 1.7976931348623157e308,
                     9007199254740993.0, 0.1 + 0.2, 123456789012345680000.0});
  }

  SavedValue value(int depth) {
    // Below depth 4 there are six choices, lists and maps included. Deeper there are only four,
    // all scalars, which bounds the nesting. Text takes two of the choices, so it is twice as
    // likely as each other scalar kind.
    switch (pick(depth > 3 ? 4 : 6)) {
      case 0:
        // Gives null one time in three, otherwise true or false evenly.
        return pick(3) == 0 ? SavedValue() : SavedValue(pick(2) == 0);
      case 1:
        return number();
      case 2:
      case 3:
        return text(pick(12));
      case 4: {
        SavedList list;
        for (std::size_t n = pick(5); n > 0; --n) list.push_back(value(depth + 1));
        return list;
      }
      default: {
        SavedMap map;
        // Keys are 0 to 3 characters, the empty key included, drawn from a small set, so repeats
        // are common. A repeated key is skipped rather than replaced, keeping every map free of
        // duplicates. The first try always lands, so each map has 1 to 6 entries.
        for (std::size_t n = 1 + pick(6); n > 0; --n) {
          std::string key = text(pick(4));
          bool taken = false;
          for (const auto& entry : map) taken = taken || entry.first == key;
          if (!taken) map.emplace_back(std::move(key), value(depth + 1));
        }
        return map;
      }
    }
  }

 private:
  // Draws evenly from 0 to n - 1. n must not be 0, since n - 1 would then wrap to the largest
  // size_t.
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

  // Takes half of its numbers from the boundary list. A quarter are any 64 random bits as a
  // double, NaNs, infinities and subnormals included. The last quarter are a random signed integer
  // shifted right by 0 to 63 bits, giving integers of every width.
  double number() {
    switch (pick(4)) {
      case 0: {
        std::uint64_t bits = random_();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
      }
      case 1:
        return static_cast<double>(static_cast<std::int64_t>(random_()) >> pick(64));
      default:
        return numbers_[pick(numbers_.size())];
    }
  }

  // length counts characters, not bytes, since appendUtf8 writes one to four bytes for each.
  std::string text(std::size_t length) {
    static const char32_t kChars[] = {
        0x00,   0x01,   0x07,   0x08,   0x09,    0x0A,    0x0B,    0x0C,  0x0D,   0x1F,
        0x20,   '"',    '\\',   '/',    '0',     '1',     '9',     'A',   'Z',    '_',
        'a',    'z',    0x7F,   0x80,   0xA0,    0xE9,    0x7FF,   0x800, 0x2028, 0x2029,
        0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    std::string out;
    for (std::size_t i = 0; i < length; ++i) appendUtf8(out, kChars[pick(std::size(kChars))]);
    return out;
  }

  // Encodes by range: one byte below 0x80, two below 0x800, three below 0x10000, four above, each
  // continuation byte carrying 6 bits under 0x80. For example, 0xE9 gives 0xC0 | 3 = 0xC3, then
  // 0x80 | 0x29 = 0xA9.
  static void appendUtf8(std::string& out, char32_t c) {
    auto put = [&](unsigned v) { out += static_cast<char>(v); };
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | (c >> 6));
      put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      put(0xE0 | (c >> 12));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | (c >> 18));
      put(0x80 | ((c >> 12) & 0x3F));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  }

  // Seeded once in the constructor, so one seed always yields the same sequence of values.
  std::mt19937_64 random_;
  std::vector<double> numbers_;
};

// The value in a form Node rebuilds exactly: numbers travel as their bits, maps
// as lists of entries.
nlohmann::json tagged(const SavedValue& value) {
  using nlohmann::json;
  // Tags each kind with one letter. A number travels as the hex of its 64 bits, so NaN, infinity,
  // -0 and every last bit reach Node unchanged, where a JSON number could not carry them. A map
  // travels as a list of [key, value] pairs, so entry order survives.
  if (value.isNull()) return json::array({"z"});
  if (value.isBool()) return json::array({"b", value.asBool()});
  if (value.isText()) return json::array({"s", std::string(value.asText())});
  if (value.isNumber()) {
    double d = value.asNumber();
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    std::ostringstream hex;
    hex << std::hex << bits;
    return json::array({"n", hex.str()});
  }
  json items = json::array();
  if (value.isList()) {
    for (const auto& element : value.asList()) items.push_back(tagged(element));
    return json::array({"l", items});
  }
  for (const auto& [key, element] : value.asMap()) {
    items.push_back(json::array({std::string(key), tagged(element)}));
  }
  return json::array({"m", items});
}

// The reference: plain JavaScript objects, their keys in the default sort, every
// text and number written by JSON.stringify.
TEST(CanonicalJson, MatchesJavaScriptOverGeneratedValues) {
  // The fixed seed 7 makes the same 4000 values on every run, so any mismatch reproduces.
  ValueGenerator generate(7);
  std::vector<SavedValue> values;
  std::string input;
  for (int i = 0; i < 4000; ++i) {
    values.push_back(generate.value(0));
    input += tagged(values.back()).dump() + "\n";
  }
  // The script rebuilds maps with Object.create(null), so no inherited name counts as a key. Keys
  // go through the default sort, which compares UTF-16 code units, and scalars through
  // JSON.stringify, which also writes non-finite numbers as null.
  const char* script = R"js(
    const view = new DataView(new ArrayBuffer(8));
    function build(t) {
      switch (t[0]) {
        case 'z': return null;
        case 'b': case 's': return t[1];
        case 'n': view.setBigUint64(0, BigInt('0x' + t[1])); return view.getFloat64(0);
        case 'l': return t[1].map(build);
        case 'm': {
          const o = Object.create(null);
          for (const [k, v] of t[1]) o[k] = build(v);
          return o;
        }
      }
    }
    function canonical(v) {
      if (Array.isArray(v)) return '[' + v.map(canonical).join(',') + ']';
      if (v !== null && typeof v === 'object') {
        const members = Object.keys(v).sort().map(k => JSON.stringify(k) + ':' + canonical(v[k]));
        return '{' + members.join(',') + '}';
      }
      return JSON.stringify(v);
    }
    const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter(l => l.length > 0);
    process.stdout.write(lines.map(l => canonical(build(JSON.parse(l)))).join('\n') + '\n');
  )js";
  // runNode passes input to the script on standard input and returns what it printed: one line for
  // each value, in the same order.
  std::istringstream expected(testing::runNode(script, input));
  std::string line;
  std::size_t mismatches = 0;
  for (const auto& value : values) {
    ASSERT_TRUE(std::getline(expected, line));
    std::string ours = canonicalJson(value);
    // Only the first five mismatches are reported, but every one is counted for the check below.
    if (ours != line && mismatches++ < 5) ADD_FAILURE() << "ours " << ours << "\nnode " << line;
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace quillmark
