/*
 * Checks compareVersions for order and symmetry. A leading v is dropped once, and missing or empty
 * components count as zero. Components are read as numbers in decimal, 0x, 0b, 0o or exponent
 * form, and the rest compare as text by character code, so "a" sorts after "B".
 */
#include "ui/text/versions.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareVersions, OrdersVersionTexts) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"1.0", "1", 0},           {"V2.1", "2.1", 0},        {"v1.2.3", "1.2.3", 0},
      {"1.10", "1.9", 1},        {"1.9", "1.10", -1},       {"1.0-beta", "1.0", 1},
      {"1.0-alpha", "1.0-beta", -1}, {"1.0.0", "1.0.1", -1}, {"2", "10", -1},
      {"0x10", "16", 0},         {"0b11", "3", 0},          {"0o17", "15", 0},
      {"1. 2", "1.2", 0},        {"1..2", "1.0.2", 0},      {"1.5e1", "1.50", 0},
      {"1.a", "1.B", 1},         {"1.Z", "1._", -1},        {"", "0", 0},
      {"vv1", "1", 1},           {"1.0x", "1.0", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(compareVersions(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(compareVersions(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace quillmark
