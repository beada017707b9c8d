/*
 * Checks numberText against JavaScript's String(number). Hand-picked cases cover the sign of zero,
 * fixed and exponent notation, shortest round-trip digits and non-finite values. A second test
 * runs Node itself over many thousands of doubles: each double's exact bits go to a Node script,
 * and the two outputs are compared line by line.
 */
#include "ui/text/number_text.hpp"

#include "tests/support/node_runner.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace quillmark {
namespace {

TEST(NumberText, FollowsJavaScriptNotation) {
  struct Case {
    double value;
    const char* text;
  };
  // The cases show plain notation from 1e-6 up to just below 1e21, exponent notation outside that
  // range, and -0 written as 0.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-1, "-1"},
      {16, "16"},
      {100, "100"},
      {1.5, "1.5"},
      {123.456, "123.456"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e21, "1.5e+21"},
      {123456789012345680000.0, "123456789012345680000"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {9007199254740993.0, "9007199254740992"},
      {0.30000000000000004, "0.30000000000000004"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {std::nan(""), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.text;
}

// Doubles near every boundary of the notation, and random bit patterns, written
// by us and by Node must agree.
TEST(NumberText, MatchesNodeOverManyDoubles) {
  std::vector<double> values;
  // Powers of ten from 1e-330 to 1e310 reach 0 and infinity at the ends. Their neighbours there
  // are the smallest subnormal and the largest finite double.
  for (int e = -330; e <= 310; ++e) {
    double base = std::pow(10.0, e);
    values.push_back(base);
    values.push_back(std::nextafter(base, 0.0));
    values.push_back(std::nextafter(base, INFINITY));
    values.push_back(base * 1.5);
    values.push_back(-base * 7.25);
  }
  // A fixed seed keeps the value list the same on every run, so a failure can be repeated.
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
    values.push_back(static_cast<double>(static_cast<std::int64_t>(random() >> (random() % 64))));
    values.push_back(static_cast<double>(random() % 1000000) / 1000.0);
  }

  // Exact bits travel as hex so that Node reads the same double.
  std::ostringstream input;
  for (double value : values) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    input << std::hex << bits << '\n';
  }
  const char* script = R"js(
    const lines = require('fs').readFileSync(0, 'utf8').trim().split('\n');
    const view = new DataView(new ArrayBuffer(8));
    const out = lines.map(h => { view.setBigUint64(0, BigInt('0x' + h)); return String(view.getFloat64(0)); });
    process.stdout.write(out.join('\n') + '\n');
  )js";
  std::istringstream expected(testing::runNode(script, input.str()));
  std::string line;
  std::size_t mismatches = 0;
  for (double value : values) {
    ASSERT_TRUE(std::getline(expected, line));
    // Every mismatch is counted, but only the first ten are reported, to keep the output short.
    if (numberText(value) != line && mismatches++ < 10) {
      ADD_FAILURE() << "ours " << numberText(value) << " node " << line;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace quillmark
